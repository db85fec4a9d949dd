/*
 * Turns a template into literal pieces and variable slots in one pass and records each stray '&'
 * with its offset and following character; AppendLiteral merges consecutive literal characters
 * into one piece.
 */
#include "generate/template.h"

#include "text/utf.h"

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
    size_t size = 0;
    while (tmpl[size] != '\0')
        size++;
    for (size_t i = 0; i < size;) {
        if (tmpl[i] != '&') {
            AppendLiteral(parsed, tmpl[i++]);
            continue;
        }
        // Reading tmpl[i + 1] stays in bounds: at i = size - 1 it is the terminator.
        char next = tmpl[i + 1];
        if (next == '\0') { // a trailing '&' is dropped and ends the template
            parsed.strays.push_back(TemplateStray{i, std::string()});
            break;
        }
        if (next == '&') {
            AppendLiteral(parsed, '&');
            i += 2;
            continue;
        }
        int v = VariableOfLetter(next);
        if (v >= 0) {
            parsed.pieces.push_back(TemplatePiece{v, std::string()});
            i += 2;
            continue;
        }
        // A character of several bytes goes whole, never leaving a broken one.
        uint32_t codePoint = 0;
        size_t used = 1;
        // used starts at 1 and takes the length DecodeUtf8 reports for the character after '&';
        // for "&é" (two UTF-8 bytes) a report of 2 keeps both bytes in the stray and moves i by 3.
        DecodeUtf8(tmpl + i + 1, size - i - 1, &codePoint, &used);
        parsed.dropped.push_back(next);
        parsed.strays.push_back(TemplateStray{i, std::string(tmpl + i + 1, used)});
        i += 1 + used;
    }
    return parsed;
}
