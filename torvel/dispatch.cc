// Placeholder: no edits yet.
#include "torvel/dispatch.h"

namespace torvel {

void EditSlotText(paf::RecordKind, int, const paf::RecordsInHand&, paf::PlaceText&,
                  const EditChoices&, UsaMarks&, paf::NameFile&) {}
void ApplyUsaMarks(paf::RecordKind, paf::RecordsInHand&, const EditChoices&, const UsaMarks&) {}

}  // namespace torvel
