// The Message Router and Assembly classes as this stack serves them: registered,
// answering at class level, with no instance that takes a service.
#include "common/CipCodes.h"
#include "objects/Objects.h"
#include "router/MessageRouter.h"
#include "stack/EipStack.h"

namespace eip {

void MrObject_Service(CEipStack& /*stack*/, MrRequest& req)
{
    // Serves no service at all; its class data is only the zeroed channel block.
    if (ResolveTarget(req) != TARGET_NONE) {
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
    }
}

void Assembly_Service(CEipStack& stack, MrRequest& req)
{
    switch (ResolveTarget(req)) {
    case TARGET_NONE:
        return;
    case TARGET_CLASS:
        if (req.byService == CIP_GET_ATTRIBUTES_ALL) {
            CObjectRegistry::ClassGetAll(req, stack.AssemblyClass());
        } else if (req.byService == CIP_GET_ATTRIBUTE_SINGLE) {
            if (RequireAttribute(req)) {
                req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            }
        } else {
            req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        }
        return;
    case TARGET_INSTANCE:
        // No assembly instance is ever created.
        req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        return;
    }
}

} // namespace eip
