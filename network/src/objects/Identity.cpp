/*
 * Holds the target resolution the object handlers share, and the Identity object handler.
 * ResolveTarget sorts a request into class, instance or none. ServeClassOrFindInstance builds on
 * it to answer class requests itself, so a handler goes on only for an instance that exists.
 * Identity_Service then writes the chosen identity fields into the reply.
 */
#include "common/CipCodes.h"
#include "objects/Objects.h"
#include "router/MessageRouter.h"
#include "stack/EipStack.h"

namespace eip {

EN_OBJECT_TARGET ResolveTarget(MrRequest& req)
{
    if (!req.path.Has(EPATH_INSTANCE)) {
        req.SetStatus(CIP_PATH_SEGMENT_ERROR);
        return TARGET_NONE;
    }
    // Instance 0 addresses the class, so its request is served even though no instance data exists
    // for it.
    if (req.path.wInstance == 0) {
        return TARGET_CLASS;
    }
    if (req.pInstanceData == nullptr) {
        req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        return TARGET_NONE;
    }
    return TARGET_INSTANCE;
}

bool ServeClassOrFindInstance(MrRequest& req, const ClassAttributes& cls)
{
    switch (ResolveTarget(req)) {
    case TARGET_NONE:
        return false;
    case TARGET_CLASS:
        if (!CObjectRegistry::ClassCommon(req, cls)) {
            req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        }
        // This is false in both class cases. The status is already set, either by the class
        // services or by the refusal, and the caller must not go on.
        return false;
    case TARGET_INSTANCE:
        break;
    }
    return true;
}

bool RequireAttribute(MrRequest& req)
{
    if (!req.path.Has(EPATH_ATTRIBUTE)) {
        req.SetStatus(CIP_PATH_SEGMENT_ERROR);
        return false;
    }
    return true;
}

void Identity_Service(CEipStack& stack, MrRequest& req)
{
    if (!ServeClassOrFindInstance(req, stack.IdentityClass())) {
        return;
    }
    const ST_IDENTITY_DATA& id = stack.Identity();
    const std::size_t nName = id.NameLength();
    CByteWriter w = req.ReplyWriter();
    switch (req.byService) {
    case CIP_GET_ATTRIBUTES_ALL:
        id.Write(w);
        break;
    case CIP_RESET:
        // Types 0 and 1 are accepted and change nothing; the stack keeps running.
        if (!req.requestData.empty() && req.requestData[0] > 1) {
            req.SetStatus(CIP_INVALID_PARAMETER);
            return;
        }
        break;
    case CIP_GET_ATTRIBUTE_SINGLE:
        if (!RequireAttribute(req)) {
            return;
        }
        switch (req.path.wAttribute) {
        case 1:
            w.U16(id.wVendorId);
            break;
        case 2:
            w.U16(id.wDeviceType);
            break;
        case 3:
            w.U16(id.wProductCode);
            break;
        case 4:
            w.U8(id.byMajorRevision);
            w.U8(id.byMinorRevision);
            break;
        case 5:
            w.U16(id.wStatus);
            break;
        case 6:
            w.U32(id.dwSerialNumber);
            break;
        case 7:
            // Attribute 7 is a one-byte length followed by that many name characters, with no
            // padding.
            w.U8(static_cast<std::uint32_t>(nName));
            w.Bytes(id.strProductName.data(), nName);
            break;
        default:
            req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            return;
        }
        break;
    default:
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        return;
    }
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

} // namespace eip
