#pragma once
// A device's identity (vendor, type, code, revision) and its best catalogue entry.

#include <cstddef>
#include <cstdint>
#include <string>

class CEdsCatalog;
struct ST_DIAG_IDENTITY;
struct ST_NETWORK_STATION;

class CEDSIdentity {
public:
    CEDSIdentity();
    virtual ~CEDSIdentity() = default;
    CEDSIdentity(const CEDSIdentity&) = default;
    CEDSIdentity& operator=(const CEDSIdentity& other);

    // A station found on the network: its identity fields; found file and product name stay empty.
    explicit CEDSIdentity(const ST_NETWORK_STATION& station);

    void SetIdentity(uint16_t wVendor, uint16_t wType, uint16_t wCode, uint8_t byMajor, uint8_t byMinor);
    // A module record of the modular query: vendor, type and code little-endian at bytes 4, 6 and 8,
    // revisions at 10 and 11. FALSE for a record shorter than 14 bytes.
    bool SetIdentity(const uint8_t* pbyRecord, size_t nSize);
    // The Identity object as the driver reads it; the product name never reads past the record.
    bool SetFromDeviceIdentity(const ST_DIAG_IDENTITY& identity);
    bool SetFromFileName(const std::string& strName);
    void SetExternalId(const std::string& str) { m_strExternalId = str; }
    // The name a device gave of itself (a module's Identity reply).
    void SetProductName(const std::string& str) { m_strProductName = str; }

    const std::string& GetFileName() const { return m_strFileName; }
    const std::string& GetFoundFileName() const { return m_strFoundFileName; }
    const std::string& GetProductName() const { return m_strProductName; }
    std::string GetFullPath(const std::string& strLibraryFolder) const;
    bool IsFileInLibrary(const std::string& strLibraryFolder) const;
    bool IsSameMajorRevision(const CEDSIdentity& other) const;

    // TRUE when an entry with an equal or lower minor revision was chosen.
    bool FindInCatalog(const CEdsCatalog& catalog, int nEdsType);
    bool FindModuleInCatalog(const CEdsCatalog& catalog, const CEDSIdentity& chassis);

    std::string m_strLastMessage; // the level-0 text of the last failed lookup, also written to the output

private:
    void Fail(const std::string& strText);

    uint16_t m_wVendor = 0;
    uint16_t m_wType = 0;
    uint16_t m_wCode = 0;
    uint8_t m_byMajor = 0;
    uint8_t m_byMinor = 0;
    std::string m_strFileName;
    std::string m_strFoundFileName;
    std::string m_strExternalId;
    std::string m_strProductName;
};
