#include "generate/template.h"

int VariableOfLetter(char letter) {
    switch (letter) {
    case 'A':
    case 'a':
        return 0;
    case 'B':
    case 'b':
        return 1;
    case 'C':
    case 'c':
        return 2;
    default:
        return -1;
    }
}

static void AppendLiteral(ParsedTemplate& parsed, char c) {
    if (parsed.pieces.empty() || parsed.pieces.back().variable >= 0)
        parsed.pieces.push_back(TemplatePiece{-1, std::string()});
    parsed.pieces.back().literal += c;
}

ParsedTemplate ParseTemplate(const char* tmpl) {
    ParsedTemplate parsed;
    for (size_t i = 0; tmpl[i] != '\0';) {
        if (tmpl[i] != '&') {
            AppendLiteral(parsed, tmpl[i++]);
            continue;
        }
        char next = tmpl[i + 1];
        if (next == '\0')
            break; // a trailing '&' is dropped and ends the template
        if (next == '&') {
            AppendLiteral(parsed, '&');
        } else {
            int v = VariableOfLetter(next);
            if (v >= 0)
                parsed.pieces.push_back(TemplatePiece{v, std::string()});
            else
                parsed.dropped.push_back(next);
        }
        i += 2;
    }
    return parsed;
}
