// The walk over the records of one kind, as both programs make it.
#ifndef PAF_RECORD_WALK_H_
#define PAF_RECORD_WALK_H_

#include "paf/records.h"

namespace paf {

// The record of each kind that a walk has in hand.
struct RecordsInHand {
  IndividualRecord individual{};
  MarriageRecord marriage{};
};

}  // namespace paf

#endif  // PAF_RECORD_WALK_H_
