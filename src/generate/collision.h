// Whether two entries of a job expand one template to the same text (two
// downloads into one file, or one URL fetched twice), decided exactly without
// expanding the entries.
#ifndef QUORVEL_COLLISION_H
#define QUORVEL_COLLISION_H

#include <stdint.h>
#include <string>
#include <vector>

#include "generate/job.h"
#include "generate/template.h"

struct Collision {
    uint64_t index[2][JOB_VARIABLES]; // the two entries' value indices, A B C
    std::string text;                 // what both expand to
    int missing;                      // a variable with several values the template lacks; or -1
};

// True, with an example in *collision, when two different entries of the
// variables expand pieces to the same text. The variables' ranges are valid.
bool FindCollision(const std::vector<TemplatePiece>& pieces, const JobVariable variables[],
                   Collision* collision);

#endif
