// The functions that register the dialog templates of each deliverable, listed, so that a check can draw
// every window of the loaded deliverables. The windows still register their templates when first used.
#pragma once

#include "platform/Module.h"

#include <vector>

// Names, for the life of the object (a static of the deliverable), a function that registers templates
// of the deliverable in the current language.
class TARVIC_EXPORT CTemplateSource
{
public:
    using PFN_REGISTER = void (*)();
    explicit CTemplateSource(PFN_REGISTER pfnRegister);
    // A deliverable unloaded takes its function with it.
    ~CTemplateSource();
    CTemplateSource(const CTemplateSource&) = delete;
    CTemplateSource& operator=(const CTemplateSource&) = delete;

    // Runs every function named now.
    static void RunAll();
    // The functions named now, in the order they were named.
    static std::vector<PFN_REGISTER> GetAll();
    // The owner and id of each template registered now, in order.
    struct ST_KEY
    {
        HINSTANCE hOwner;
        UINT nID;
    };
    static std::vector<ST_KEY> GetTemplates();

private:
    PFN_REGISTER m_pfnRegister;
};

// The static that names pfn for the source that writes it: TARVIC_TEMPLATE_SOURCE(&RegisterX);
// Each gets a name of its own, so sources compiled together in one unit keep theirs apart.
#define TARVIC_TEMPLATE_SOURCE(pfn) TARVIC_TEMPLATE_SOURCE_AT(pfn, __COUNTER__)
#define TARVIC_TEMPLATE_SOURCE_AT(pfn, n) TARVIC_TEMPLATE_SOURCE_NAMED(pfn, n)
#define TARVIC_TEMPLATE_SOURCE_NAMED(pfn, n) [[maybe_unused]] static const CTemplateSource g_templateSource##n(pfn)
