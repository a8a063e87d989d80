/*
 * Parses a CIP request path into an EpathInfo record, one segment per loop turn. It peeks at each
 * segment's type byte and checks the segment's full size against the remaining bytes before
 * consuming anything. Port, logical (class, instance, member, connection point, attribute),
 * electronic key and data segments are read, and each may appear once, except connection points,
 * which may appear twice. The first fault sets the general and extended status through one helper
 * and ends the parse. A segment type not listed ends it successfully, with whatever was read so
 * far.
 */
#include "router/Epath.h"

#include "common/ByteReader.h"
#include "common/CipCodes.h"

namespace eip {

// Text for traces; a value outside the enum yields "unknown".
const char* EpathFaultName(EN_EPATH_FAULT eFault)
{
    switch (eFault) {
    case EPATH_FAULT_NONE:
        return "none";
    case EPATH_FAULT_TRUNCATED:
        return "segment truncated";
    case EPATH_FAULT_REPEATED:
        return "segment repeated";
    case EPATH_FAULT_KEY_FORMAT:
        return "key format";
    }
    return "unknown";
}

bool Epath_Parse(EpathInfo& info, std::span<const std::uint8_t> path, std::uint8_t& byGeneral,
                 std::uint16_t& wExtended, EN_EPATH_FAULT* pFault)
{
    // The whole path's byte count is recorded, even when the parse stops early at an unread
    // segment.
    info.wPathLength = static_cast<std::uint16_t>(path.size());
    byGeneral = CIP_OK;
    wExtended = CIP_NO_EXTENDED_STATUS;
    // A key of the wrong format becomes a connection failure with the invalid segment extended
    // code. Truncation and repetition become a path segment error with no extended status.
    auto fail = [&](EN_EPATH_FAULT eFault) {
        if (eFault == EPATH_FAULT_KEY_FORMAT) {
            byGeneral = CIP_CONNECTION_FAILURE;
            wExtended = CM_EXT_INVALID_SEGMENT;
        } else {
            byGeneral = CIP_PATH_SEGMENT_ERROR;
            wExtended = CIP_NO_EXTENDED_STATUS;
        }
        if (pFault != nullptr) {
            *pFault = eFault;
        }
        return false;
    };
    if (pFault != nullptr) {
        *pFault = EPATH_FAULT_NONE;
    }

    CByteReader r(path);
    // A logical segment of 8 or 16 bits; false when it does not fit.
    auto logical = [&r](std::uint8_t bySegment, std::uint16_t& wValue) {
        if ((bySegment & 0x03) == 0) {
            if (!r.Has(2)) {
                return false;
            }
            r.U8();
            wValue = r.U8();
            return true;
        }
        if (!r.Has(4)) {
            return false;
        }
        r.U8();
        r.U8(); // pad
        wValue = r.U16();
        return true;
    };
    // info is not cleared here, so the caller must pass a fresh record: an element flagged by an
    // earlier parse would count as repeated.
    auto once = [&info](std::uint16_t wElement) {
        if (info.Has(wElement)) {
            return false;
        }
        info.wElementFlags |= wElement;
        info.wSegmentFlags |= 0x01;
        return true;
    };

    while (r.Remaining() > 0) {
        const std::uint8_t by = *r.Here();
        if (by <= 0x1F) {
            // Only one port segment is accepted per path.
            if ((info.wSegmentFlags & 0x02) != 0) {
                return fail(EPATH_FAULT_REPEATED);
            }
            info.wSegmentFlags |= 0x02;
            std::size_t nSize = 2;
            // With bit 4 set, the second byte gives the link address length, padded to even. A
            // length of 3 gives 2 + 3 + 1 = 6 bytes.
            if ((by & 0x10) != 0) {
                if (!r.Has(2)) {
                    return fail(EPATH_FAULT_TRUNCATED);
                }
                const std::size_t nLink = r.Here()[1];
                nSize = 2 + nLink + (nLink & 1);
            }
            // When all four low bits are set, a 16-bit port number follows, which adds two bytes.
            if ((by & 0x0F) == 0x0F) {
                nSize += 2; // extended port number
            }
            if (!r.Skip(nSize)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            continue;
        }
        switch (by) {
        case 0x20:
        case 0x21:
            if (!once(EPATH_CLASS)) {
                return fail(EPATH_FAULT_REPEATED);
            }
            if (!logical(by, info.wClass)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            break;
        case 0x24:
        case 0x25:
            if (!once(EPATH_INSTANCE)) {
                return fail(EPATH_FAULT_REPEATED);
            }
            if (!logical(by, info.wInstance)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            break;
        case 0x28:
        case 0x29:
            if (!once(EPATH_MEMBER)) {
                return fail(EPATH_FAULT_REPEATED);
            }
            if (!logical(by, info.wMember)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            break;
        case 0x2C:
        case 0x2D: {
            // A third connection point is rejected as a repeat.
            if (info.wConnPointCount >= 2) {
                return fail(EPATH_FAULT_REPEATED);
            }
            std::uint16_t wPoint = 0;
            if (!logical(by, wPoint)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            (info.wConnPointCount == 0 ? info.wConnPoint1 : info.wConnPoint2) = wPoint;
            ++info.wConnPointCount;
            info.wElementFlags |= EPATH_CONNECTION_POINT;
            info.wSegmentFlags |= 0x01;
            break;
        }
        case 0x30:
            if (!once(EPATH_ATTRIBUTE)) {
                return fail(EPATH_FAULT_REPEATED);
            }
            if (!logical(by, info.wAttribute)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            break;
        case 0x34: {
            if (!once(EPATH_KEY)) {
                return fail(EPATH_FAULT_REPEATED);
            }
            if (!r.Has(2)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            // The key's second byte is its format. It is checked before the key's length, so a
            // wrong format is reported even on a short path.
            if (r.Here()[1] != 4) {
                return fail(EPATH_FAULT_KEY_FORMAT);
            }
            // Format 4 spans 10 bytes: type, format, then vendor, device type and product code (16
            // bits each), then major and minor revision.
            if (!r.Has(10)) {
                return fail(EPATH_FAULT_TRUNCATED);
            }
            r.Skip(2);
            info.wKeyVendorId = r.U16();
            info.wKeyDeviceType = r.U16();
            info.wKeyProductCode = r.U16();
            const std::uint8_t byMajor = r.U8();
            // Bit 7 of the major revision byte carries the compatibility flag; the lower seven
            // bits are the revision.
            info.byKeyMajor = byMajor & 0x7F;
            info.wKeyCompatibility = (byMajor & 0x80) != 0 ? 1 : 0;
            info.byKeyMinor = r.U8();
            break;
        }
        default:
            if (by >= 0x80 && by <= 0x9F) {
                if (!r.Has(2)) {
                    return fail(EPATH_FAULT_TRUNCATED);
                }
                // The size byte counts 16-bit words, so a size of 3 needs 2 + 6 = 8 bytes.
                const std::uint16_t wWords = r.Here()[1];
                if (!r.Has(2 + 2u * wWords)) {
                    return fail(EPATH_FAULT_TRUNCATED);
                }
                r.Skip(2);
                info.wDataSize = wWords;
                // dataSegment points into the caller's path bytes and is valid only while they
                // are.
                info.dataSegment = r.Bytes(2u * wWords);
                break;
            }
            // Segments this stack does not read end the parse; what was read stands.
            return true;
        }
    }
    return true;
}

} // namespace eip
