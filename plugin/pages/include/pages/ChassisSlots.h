// What the chassis and module pages read of a catalogue module about the
// chassis that take it: the legal-slot text of one chassis and whether a slot
// is in it. Texts are read within their catalogue bounds.
#pragma once

#include "platform/String.h"

struct XML_ELEMENT;

// Longest legal-slot text kept, in characters.
constexpr int CHASSIS_LEGAL_SLOTS_MAX = 1000;

// The LegalSlot text of the first child of the entry's Chassis element whose
// EDS_Name is the chassis file (exact); FALSE and an empty text when none.
BOOL GetModuleLegalSlots(XML_ELEMENT* pEntry, CString& strLegalSlots, const CString& strChassisFile);
// TRUE when one of the space-separated decimal numbers of the text is the slot.
BOOL IsSlotInLegalText(const CString& strLegalSlots, DWORD dwSlot);
