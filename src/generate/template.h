// The one reading of the template syntax: a template is parsed once into
// literal pieces and variable slots, which expansion, the run's entry image,
// counting, preview and the judgement of a job all use.
//
//   &A &B &C (either case)  a variable's value
//   &&                      a literal '&'
//   & and any other char    nothing: the '&' and the whole character after it
//                           (all of its UTF-8 bytes) are dropped
//   & at the end            nothing, and the template ends there
#ifndef QUORVEL_TEMPLATE_H
#define QUORVEL_TEMPLATE_H

#include <stddef.h>
#include <string>
#include <vector>

struct TemplatePiece {
    int variable;        // 0, 1, 2 for A, B, C; -1 for literal text
    std::string literal; // the text of a literal piece
};

// An '&' that names no variable: what followed it ("" for an '&' at the end).
struct TemplateStray {
    size_t offset;         // of the '&' in the template
    std::string following; // one whole character, or "" at the end
};

struct ParsedTemplate {
    std::vector<TemplatePiece> pieces; // adjacent literals are merged
    std::vector<char> dropped;         // first bytes of the characters after a stray '&'
    std::vector<TemplateStray> strays; // every '&' that names no variable, in order
};

// 0, 1, 2 for the letters of A, B, C in either case; -1 otherwise.
int VariableOfLetter(char letter);

ParsedTemplate ParseTemplate(const char* tmpl);

#endif
