// The one reading of the template syntax: a template is parsed once into
// literal pieces and variable slots, which expansion, the run's entry image,
// counting and preview all use.
//
//   &A &B &C (either case)  a variable's value
//   &&                      a literal '&'
//   & and any other char    nothing: both characters are dropped
//   & at the end            nothing, and the template ends there
#ifndef QUORVEL_TEMPLATE_H
#define QUORVEL_TEMPLATE_H

#include <string>
#include <vector>

struct TemplatePiece {
    int variable;        // 0, 1, 2 for A, B, C; -1 for literal text
    std::string literal; // the text of a literal piece
};

struct ParsedTemplate {
    std::vector<TemplatePiece> pieces; // adjacent literals are merged
    std::vector<char> dropped;         // letters after '&' that name no variable, in order
};

// 0, 1, 2 for the letters of A, B, C in either case; -1 otherwise.
int VariableOfLetter(char letter);

ParsedTemplate ParseTemplate(const char* tmpl);

#endif
