// What start-up takes from the host exchange: the record of "TPF_IN.XML",
// the previous "TPF_OUT.XML" and what the plug-in reports about its channel.
// The readers themselves come with the host exchange files; until then each
// is a replaceable function, so start-up can be run and tested end to end.
#pragma once

#include "common/PluginInterface.h"
#include "platform/String.h"

#include <functional>

class CTpfIn
{
public:
    using LoadFunction = std::function<BOOL(const CString& strDirectory, ST_TPF_IN_PARAM& param)>;
    // Installs the reader; returns the previous one. Without one, Load fails.
    static LoadFunction SetLoadFunction(LoadFunction pfn);

    // Reads <directory>/TPF_IN.XML into the record; the reader shows its own messages.
    BOOL Load(const CString& strDirectory);
    const ST_TPF_IN_PARAM& GetParams() const { return m_param; }
    ST_TPF_IN_PARAM& GetParams() { return m_param; }

private:
    ST_TPF_IN_PARAM m_param;
};

class CTpfOutReader
{
public:
    using ReadFunction = std::function<BOOL(const CString& strDirectory)>;
    static ReadFunction SetReadFunction(ReadFunction pfn);

    // TRUE when the previous "TPF_OUT.XML" of the directory says "ToBeSynchronized".
    static BOOL IsToBeSynchronized(const CString& strDirectory);
};
