// What a link window stands on: the owning pointer holder, the register of
// one window's controls and exchange objects (View), and the exchange
// objects that move one parameter's value into one control and back.
#pragma once

#include "vantor/AppDataRecord.h"
#include "vantor/AppKeyToPtr.h"
#include "vantor/AppRuleInterface.h"

#include "platform/Collections.h"

class CAppCtrlCheck;
class CAppCtrlCombo;
class CAppCtrlEditDump;
class CAppCtrlList;
class CAppParamArray;
class CAppParamEnumSingle;
class CAppParamGroup;
class CAppParamMail;
class CAppParamNumeric;
class CWnd;

// Owns one object: assigning another deletes the one held.
template <class T>
class CAppAutoPtr
{
public:
    CAppAutoPtr() = default;
    explicit CAppAutoPtr(T* p) : m_p(p) {}
    ~CAppAutoPtr() { delete m_p; }
    CAppAutoPtr(const CAppAutoPtr&) = delete;
    CAppAutoPtr& operator=(const CAppAutoPtr&) = delete;

    CAppAutoPtr& operator=(T* p)
    {
        if (p != m_p) {
            T* pOld = m_p;
            m_p = p;
            delete pOld;
        }
        return *this;
    }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    operator T*() const { return m_p; }
    T* Get() const { return m_p; }
    bool operator!=(const T* p) const { return m_p != p; }
    bool operator==(const T* p) const { return m_p == p; }
    // Gives the object up without deleting it.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p = nullptr;
};

class TARVIC_EXPORT CAppToolsLnk
{
public:
    // The interface of an exchange object; as it stands, a neutral one.
    class TARVIC_EXPORT RuleExchData : public CAppRule
    {
    public:
        ~RuleExchData() override;
        // Parameter to control; 1 on success.
        virtual int ParamToCtrl() { return 1; }
        // Control to parameter; 1 on success.
        virtual int CtrlToParam() { return 1; }
        virtual void SetParam(CAppParam*) {}
    };

    // One window of a link: its parent and what the link bound in it. The
    // view owns its controls and exchange objects.
    class TARVIC_EXPORT View
    {
    public:
        explicit View(CWnd* pParent);
        virtual ~View();
        View(const View&) = delete;
        View& operator=(const View&) = delete;

        void AddExchData(RuleExchData* pExch);
        void AddCtrlChild(CWnd* pCtrl);
        CWnd* GetCtrlParent() const { return m_pParent; }
        UINT GetExchDataCount() const { return static_cast<UINT>(m_exch.GetSize()); }
        RuleExchData* GetExchDataAt(UINT nIndex) const { return m_exch.GetAt(static_cast<INT_PTR>(nIndex)); }
        UINT GetCtrlChildCount() const { return static_cast<UINT>(m_ctrls.GetSize()); }
        CWnd* GetCtrlChildAt(UINT nIndex) const { return m_ctrls.GetAt(static_cast<INT_PTR>(nIndex)); }

    private:
        CWnd* m_pParent;
        CAppPtrInArray<RuleExchData> m_exch{TRUE};
        CAppPtrInArray<CWnd> m_ctrls{TRUE};
    };

    // A structure's packed image in a dump editor; its length is fixed.
    class TARVIC_EXPORT DumpExchStruct : public RuleExchData
    {
    public:
        explicit DumpExchStruct(CAppCtrlEditDump* pCtrl);
        ~DumpExchStruct() override;
        int ParamToCtrl() override;
        int CtrlToParam() override;
        void SetParam(CAppParam* pParam) override;

    private:
        CAppCtrlEditDump* m_pCtrl;
        CAppParam* m_pParam = nullptr;
        CAppDataRecord m_record{TRUE};
    };

    // An array's bytes in a dump editor, with the display options word.
    class TARVIC_EXPORT DumpExchArray : public RuleExchData
    {
    public:
        // Bits of the dump options word; their values are stored with the configuration.
        enum : ULONG {
            EN_BASE_BINARY = 0x80000000, EN_BASE_OCTAL = 0x40000000, EN_BASE_HEXA = 0x20000000,
            EN_BASE_DECIMAL = 0x10000000, EN_BASE_FLOAT = 0x08000000,
            EN_SIGNED = 0x02000000, EN_UNSIGNED = 0x01000000,
            EN_INTEL = 0x00800000, EN_MOTOROLA = 0x00400000,
            EN_8BITS = 0x00200000, EN_16BITS = 0x00100000, EN_32BITS = 0x00080000,
            EN_VIEW_ADDRESS = 0x00020000, EN_VIEW_48 = 0x00010000, EN_VIEW_DATA = 0x00008000,
            EN_VIEW_ASCII = 0x00004000,
            EN_BPR_1 = 0x00002000, EN_BPR_2 = 0x00001000, EN_BPR_4 = 0x00000800, EN_BPR_8 = 0x00000400,
            EN_BPR_16 = 0x00000200,
            EN_SPACE = 0x00000100, EN_HIDE_FORMAT = 0x00000080, EN_HIDE_CLIPBOARD = 0x00000040
        };

        explicit DumpExchArray(CAppCtrlEditDump* pCtrl);
        ~DumpExchArray() override;
        int ParamToCtrl() override;
        int CtrlToParam() override;
        void SetParam(CAppParam* pParam) override;
        void SetResources(CAppResources* pResources) override;

        int SetDataToCtrl();
        int GetCtrlToData();
        int GetMenuOptions(ULONG& dwVisible, ULONG& dwOptions, char& cSpace);
        void GetMenuOptions(ULONG& dwOptions);
        void SetMenuOptions(ULONG dwVisible, ULONG dwOptions, char cSpace);
        static void SetOptionBit(ULONG& dwVisible, ULONG& dwOptions, ULONG dwBit, int& bFirst);

    protected:
        CAppCtrlEditDump* m_pCtrl;
        CAppParamArray* m_pArray = nullptr;
        CAppResources* m_pExchResources = nullptr;
    };

    // A mailbox's data area; only the display options go back.
    class TARVIC_EXPORT DumpExchMail : public DumpExchArray
    {
    public:
        enum : UINT { EN_MAIL_DATA_FIELD = 20, EN_MAIL_MAX_DATA = 1536 };

        explicit DumpExchMail(CAppCtrlEditDump* pCtrl);
        ~DumpExchMail() override;
        int ParamToCtrl() override;
        int CtrlToParam() override;
        void SetParam(CAppParam* pParam) override;

    private:
        CAppParamMail* m_pMail = nullptr;
    };

    // An enumeration of 0 and 1 as a check box.
    class TARVIC_EXPORT CheckExchEnumSingle : public RuleExchData
    {
    public:
        explicit CheckExchEnumSingle(CAppCtrlCheck* pCtrl);
        ~CheckExchEnumSingle() override;
        int ParamToCtrl() override;
        int CtrlToParam() override;
        void SetParam(CAppParam* pParam) override;

    private:
        CAppCtrlCheck* m_pCtrl;
        CAppParamEnumSingle* m_pParam = nullptr;
    };

    // The numbers from the minimum to the maximum, both included; the item's
    // data is the number, which is what is selected and stored.
    class TARVIC_EXPORT ComboExchNumeric : public RuleExchData
    {
    public:
        // Largest number of items offered.
        static constexpr ULONG kMaxItems = 65536;

        explicit ComboExchNumeric(CAppCtrlCombo* pCtrl);
        ~ComboExchNumeric() override;
        // 0, with the combo empty, for a range that is reversed or too large.
        int ParamToCtrl() override;
        int CtrlToParam() override;
        void SetParam(CAppParam* pParam) override;

    private:
        CAppCtrlCombo* m_pCtrl;
        CAppParamNumeric* m_pParam = nullptr;
    };

    // The entries of an enumeration; the item's data is the entry's value.
    class TARVIC_EXPORT ComboExchEnumSingle : public RuleExchData
    {
    public:
        explicit ComboExchEnumSingle(CAppCtrlCombo* pCtrl);
        ~ComboExchEnumSingle() override;
        int ParamToCtrl() override;
        int CtrlToParam() override;
        void SetParam(CAppParam* pParam) override;

    private:
        CAppCtrlCombo* m_pCtrl;
        CAppParamEnumSingle* m_pParam = nullptr;
    };

    // A number that the same member of the sibling groups does not use yet.
    class TARVIC_EXPORT ComboExchUniqueNum : public RuleExchData
    {
    public:
        explicit ComboExchUniqueNum(CAppCtrlCombo* pCtrl);
        ~ComboExchUniqueNum() override;
        int ParamToCtrl() override;
        int CtrlToParam() override;
        void SetParam(CAppParam* pParam) override;
        // One byte per number of the range, 1 where a sibling uses it; 0 for
        // a reversed range, a missing parent or grandparent group, or more
        // than 65,536 numbers.
        virtual int GetValues(CByteArray& arrUsed);

    private:
        CAppCtrlCombo* m_pCtrl;
        CAppParamNumeric* m_pParam = nullptr;
    };

    // A group's members as the rows of a list (the list's link fills it).
    class TARVIC_EXPORT ListExchGroup : public RuleExchData
    {
    public:
        explicit ListExchGroup(CAppCtrlList* pCtrl);
        ~ListExchGroup() override;
        int ParamToCtrl() override;
        void SetParam(CAppParam* pParam) override;

    private:
        CAppCtrlList* m_pCtrl;
        CAppParamGroup* m_pGroup = nullptr;
    };
};
