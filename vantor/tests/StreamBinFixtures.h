// Trees and helpers shared by the binary stream and clone tests.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamMail.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamStruct.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppRecord.h"
#include "vantor/AppStreamBin.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace streambin_test {

using Bytes = std::vector<unsigned char>;

// Writes every member a parameter names, children included, as text lines:
// two trees with the same text hold the same members.
class DumpRecord : public CAppRecord
{
public:
    std::string m_text;

protected:
    void Serialize(void* pData, UINT nIndex) override
    {
        std::ostringstream line;
        // nIndex is written before std::hex, so it stays decimal; the hex setting then persists in
        // the stream, so the type and every numeric value after it print in hex.
        line << m_strIndent << static_cast<const char*>(GetName()) << "[" << nIndex << "] " << std::hex << GetType()
             << " = ";
        // Only the low 12 bits of the type choose how pData is read; any other code prints "?".
        switch (GetType() & 0xFFF) {
        case 0x10:
        // The unary plus prints the byte as a number, not as a character.
        case 0x11: line << +*static_cast<BYTE*>(pData); break;
        case 0x02:
        case 0x12: line << *static_cast<USHORT*>(pData); break;
        case 0x03:
        case 0x13: line << *static_cast<DWORD*>(pData); break;
        case 0x14:
        case 0x15: line << *static_cast<ULONGLONG*>(pData); break;
        case 0x800: line << '"' << static_cast<const char*>(*static_cast<CString*>(pData)) << '"'; break;
        case 0x801: line << static_cast<DWORD>(*static_cast<CAppTools::Flags*>(pData)); break;
        case 0x804: line << static_cast<CAppTools::Type*>(pData)->Get(); break;
        case 0x0C: {
            const CAppVariant& v = *static_cast<CAppVariant*>(pData);
            line << "vt " << v.vt << " ";
            // For any type other than text, the whole 64-bit ullVal is printed, so bits above the
            // type's own width also tell two dumps apart.
            if (v.vt == VT_BSTR)
                line << '"' << static_cast<const char*>(static_cast<CString>(v)) << '"';
            else
                line << v.ullVal;
            break;
        }
        case 0x802: {
            CAppParam* pChild = *static_cast<CAppParam**>(pData);
            // The child's class name ends this line, and its members follow on lines indented by
            // two more spaces.
            line << static_cast<const char*>(pChild->GetClassNameA()) << "\n";
            m_text += line.str();
            // A record of its own, as the stream's records do: the child's
            // fields must not change this record's current field.
            DumpRecord child;
            child.m_strIndent = m_strIndent + "  ";
            pChild->Serialize(&child);
            m_text += child.m_text;
            // Returns early because this line has already been appended above.
            return;
        }
        default: line << "?"; break;
        }
        m_text += line.str() + "\n";
    }

private:
    std::string m_strIndent;
};

inline std::string Dump(CAppParam* pParam)
{
    DumpRecord record;
    // The root's class name comes first, since Serialize reports only members and never the root's
    // own class.
    record.m_text = static_cast<const char*>(pParam->GetClassNameA());
    record.m_text += "\n";
    pParam->Serialize(&record);
    return record.m_text;
}

inline CAppVariant Variant(VARTYPE vt, ULONGLONG nBits)
{
    // The bits are stored raw under any vt, with no conversion, so the caller chooses the exact
    // pattern.
    CAppVariant v;
    v.vt = vt;
    v.ullVal = nBits;
    return v;
}

template <class T>
T* Add(CAppParamGroup* pGroup, const char* pszKey, T* pParam, const char* pszName = nullptr)
{
    // The name defaults to the key; the result is what SetAt returns, seen as T*, so calls can be
    // chained on the new child.
    pParam->SetName(pszName ? pszName : pszKey);
    return pGroup->SetAt(pszKey, pParam);
}

// A tree with every kind of the library and every kind of stored value.
inline std::unique_ptr<CAppParamGroup> BuildEveryKindTree()
{
    auto pRoot = std::make_unique<CAppParamGroup>("Root");
    pRoot->SetKey("ROOT");
    pRoot->SetHelp("The whole configuration");
    pRoot->SetAlias("Param Group");
    pRoot->SetRef("PARENT_REF");

    // The nesting NET, then INNER, then TEXT gives the tree groups two levels deep, next to one
    // empty value and one empty group.
    CAppParamGroup* pNet = Add(pRoot.get(), "NET", new CAppParamGroup);
    CAppParamGroup* pInner = Add(pNet, "INNER", new CAppParamGroup);
    Add(pInner, "TEXT", new CAppParamValue)->SetValue(CString("hello"));
    Add(pNet, "EMPTY", new CAppParamValue);
    Add(pRoot.get(), "EMPTY_GROUP", new CAppParamGroup);
    pRoot->SetAt("AUTO", new CAppParamValue, CAppParamGroup::EN_ADD_AUTO_INDEX);

    // Each row stores raw bits under one variant type; the signed rows have their top bit set, so
    // sign handling shows in a round trip.
    const struct
    {
        const char* pszKey;
        VARTYPE vt;
        ULONGLONG nBits;
    } values[] = {
        {"V_I1", VT_I1, 0x80},
        {"V_UI1", VT_UI1, 0xFE},
        {"V_I2", VT_I2, 0x8001},
        {"V_UI2", VT_UI2, 0xBEEF},
        {"V_I4", VT_I4, 0xFFFFFFFE},
        {"V_UI4", VT_UI4, 0xDEADBEEF},
        {"V_R4", VT_R4, 0x3FC00000},             // 1.5f
        {"V_R8", VT_R8, 0x400921FB54442D18ull}, // pi
        {"V_I8", VT_I8, 0x8000000000000001ull},
        {"V_UI8", VT_UI8, 0x0123456789ABCDEFull},
    };
    for (const auto& v : values)
        Add(pRoot.get(), v.pszKey, new CAppParamValue)->SetValue(Variant(v.vt, v.nBits));
    Add(pRoot.get(), "V_TEXT", new CAppParamValue)->SetValue(CString("Key")); // also a field name

    CAppParamNumeric* pNumeric = Add(pRoot.get(), "SPEED", new CAppParamNumeric, "Speed");
    pNumeric->SetType(VT_I4);
    CAppVariant vMin = Variant(VT_I4, 0xFFFFFF9C); // -100
    CAppVariant vMax = Variant(VT_I4, 1000);
    CAppVariant vDefault = Variant(VT_I4, 10);
    pNumeric->SetMinValue(vMin);
    pNumeric->SetMaxValue(vMax);
    pNumeric->SetDefaultValue(vDefault);
    pNumeric->SetUnit("rpm");
    pNumeric->SetValue(static_cast<long>(42));
    pNumeric->ModifyFlags(0, 0x80000001);

    CAppParamEnumSingle* pSingle = Add(pRoot.get(), "MODE", new CAppParamEnumSingle);
    pSingle->AddEntry(1, "Slow");
    pSingle->AddEntry(2, "Fast");
    // An entry with an empty text sits next to named ones.
    pSingle->AddEntry(4, "");
    pSingle->SetDefaultValue(2);
    pSingle->SetUnit("mode");

    CAppParamEnumMulti* pMulti = Add(pRoot.get(), "OPTIONS", new CAppParamEnumMulti);
    pMulti->AddEntry(1, 0, 0x01, "First");
    pMulti->AddEntry(0, 1, 0x02, "Second");
    pMulti->AddEntry(1, 1, 0x80000000, "Third");

    CAppParamArray* pArray = Add(pRoot.get(), "DATA", new CAppParamArray);
    // The maximum size of 16 is larger than the 5 bytes stored, so size and capacity differ.
    pArray->SetMaxSize(16);
    const BYTE data[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    pArray->SetData(data, 5);
    pArray->SetDumpOptions(0x20008000);
    Add(pRoot.get(), "NO_DATA", new CAppParamArray);

    CAppParamAddress* pAddress = Add(pRoot.get(), "IP", new CAppParamAddress);
    pAddress->SetPartNumber(4);
    const BYTE ip[] = {192, 168, 1, 10};
    pAddress->SetData(ip, 4);
    CByteArray arrDefault;
    arrDefault.Add(10);
    arrDefault.Add(0);
    arrDefault.Add(0);
    arrDefault.Add(1);
    pAddress->SetDefaultValue(arrDefault);
    pAddress->SetSeparator(".");
    pAddress->SetReadOnlyValue("0.0.0.0");

    CAppParamStruct* pStruct = Add(pRoot.get(), "STRUCT", new CAppParamStruct);
    const BYTE record[] = {1, 2, 3, 4, 5, 6};
    pStruct->SetData(record, 6);
    CAppParamMail* pMail = Add(pRoot.get(), "MAIL", new CAppParamMail);
    // A mailbox always holds its whole declared size.
    std::vector<BYTE> mail(pMail->GetMaxSize(), 0);
    mail[0] = 0x10;
    mail[1] = 0x20;
    mail.back() = 0x30;
    pMail->SetData(mail.data(), static_cast<int>(mail.size()));

    CAppParamListKey* pList = Add(pRoot.get(), "KEYS", new CAppParamListKey);
    // Each key is appended at the end, in this order: a repeated key, an empty key and a key
    // ending in a star.
    pList->InsertAfter("FIRST", pList->GetEndPosition());
    pList->InsertAfter("", pList->GetEndPosition());
    pList->InsertAfter("FIRST", pList->GetEndPosition());
    pList->InsertAfter("LAST*", pList->GetEndPosition());
    Add(pRoot.get(), "NO_KEYS", new CAppParamListKey);
    return pRoot;
}

// In blocks: a byte at a time costs seconds at -O0 under the sanitizers, for every image the tests read back.
inline Bytes ReadFile(const std::string& strPath)
{
    // A file that does not open leaves the loop unrun and gives an empty vector; gcount adds the
    // partial last block before the stream fails.
    std::ifstream in(strPath, std::ios::binary);
    Bytes bytes;
    char block[1 << 16];
    while (in) {
        in.read(block, sizeof block);
        bytes.insert(bytes.end(), block, block + in.gcount());
    }
    return bytes;
}

inline void WriteFile(const std::string& strPath, const Bytes& bytes)
{
    // trunc drops any earlier contents, so the file holds exactly these bytes.
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes StreamBytes(CAppToolsBin::Stream& stream)
{
    // The buffer is sized by the stream's length, and the Seek to 0 makes the read start at the
    // beginning whatever the current position; an empty stream skips the read.
    Bytes bytes(stream.GetLength());
    stream.Seek(0);
    if (!bytes.empty())
        stream._Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

inline Bytes SaveToBytes(CAppParam* pRoot, CAppRuleParam* pFilter = nullptr)
{
    CAppToolsBin::Memory image;
    // The bytes are taken right after SaveStream is constructed, so that construction alone writes
    // the image.
    CAppStreamBin::SaveStream save(&image, pRoot, pFilter);
    return StreamBytes(image);
}

inline std::unique_ptr<CAppToolsBin::Memory> ToStream(const Bytes& bytes)
{
    auto pStream = std::make_unique<CAppToolsBin::Memory>();
    // Empty input skips _Write and leaves an empty stream rather than passing a pointer with no
    // data.
    if (!bytes.empty())
        pStream->_Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return pStream;
}

// Loads a tree from bytes as a file load does, without the group check.
inline std::unique_ptr<CAppParam> LoadFromBytes(const Bytes& bytes)
{
    auto pStream = ToStream(bytes);
    CAppParam* pRoot = nullptr;
    // pRoot is set by reference during construction; the stream must stay alive until then, and
    // the returned pointer owns the tree, or is null if none was set.
    CAppStreamBin::LoadStream load(pStream.get(), pRoot);
    return std::unique_ptr<CAppParam>(pRoot);
}

// The message of the CAppException that fn throws; "int <n>" for an integer
// exception; "no exception" when it returns.
inline std::string Thrown(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CAppException& e) {
        return static_cast<const char*>(e.GetMessageA());
    } catch (int n) {
        return "int " + std::to_string(n);
    }
    return "no exception";
}

inline void PutDword(Bytes& bytes, size_t nOffset, DWORD dwValue)
{
    // Writes the bytes low first, so 0x11223344 at offset 2 puts 44 33 22 11 at offsets 2 to 5;
    // at() throws std::out_of_range once a byte would fall past the end, after the earlier bytes
    // are already written.
    for (int i = 0; i < 4; ++i)
        bytes.at(nOffset + i) = static_cast<unsigned char>(dwValue >> (8 * i));
}

} // namespace streambin_test
