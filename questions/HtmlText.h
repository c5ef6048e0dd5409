// HTML in question packs through libxml2: fields of Anki exports and Jeopardy dumps hold tags
// and entities, the Open Trivia Database's texts hold entities. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace packs {

// True when the text holds something HTML would read as markup: a '<' or an '&'.
bool mayHoldHtml(std::string_view text);

// The text an HTML fragment shows: tags dropped, entities decoded, a line break (<br>) or the
// end of a block (<div>, <p>, <li>, ...) a blank, runs of blanks one blank, no blanks at the
// ends, as a browser shows it.
std::string htmlToText(std::string_view html);

// The entities of a text decoded (&amp; &eacute; &#039; &#x2019; ...); everything else, a
// bare '<' or '&' too, stays as it is.
std::string decodeHtmlEntities(std::string_view text);

// The text with &, <, >, ", ' and % written as entities, which decodeHtmlEntities turns back
// (% too, so that the text never reads as percent-encoded).
std::string encodeHtmlEntities(std::string_view text);

}  // namespace packs
