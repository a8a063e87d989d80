// What the window layer needs from a deliverable's resources: texts and
// images by id. Each program installs its own provider; without one, ids
// give empty texts and null images.
#pragma once

#include "platform/String.h"

#include <QIcon>
#include <QImage>

class TARVIC_EXPORT IUiResources
{
public:
    virtual ~IUiResources() = default;
    virtual CString LoadString(UINT nID) = 0;
    virtual QImage LoadImage(UINT nID) = 0;
};

// Installs the provider (not owned); returns the previous one.
TARVIC_EXPORT IUiResources* SetUiResources(IUiResources* pResources);
TARVIC_EXPORT IUiResources* GetUiResources();
TARVIC_EXPORT CString LoadUiString(UINT nID);
// An icon from an image resource, for DrawState and the buttons (free it
// with DestroyIcon); null when the resource is missing.
TARVIC_EXPORT QIcon* LoadUiIcon(UINT nID);
