// Placeholder: the edit dispatch.
#ifndef TORVEL_DISPATCH_H_
#define TORVEL_DISPATCH_H_

#include "paf/name_file.h"
#include "paf/records.h"
#include "torvel/choices.h"

namespace torvel {

void EditSlotText(paf::RecordKind kind, int slot, const paf::RecordsInHand& records,
                  paf::PlaceText& text, const EditChoices& choices, UsaMarks& marks,
                  paf::NameFile& names);
void ApplyUsaMarks(paf::RecordKind kind, paf::RecordsInHand& records, const EditChoices& choices,
                   const UsaMarks& marks);

}  // namespace torvel

#endif  // TORVEL_DISPATCH_H_
