// storyc loc: keeps the translation files (*.loc) in step with the story. Above each translation it
// writes the source text as a comment ("#. Hey, are you there?") for the translator, and beside its
// key the hash of the source text it translates ("KEY [1a2b3c4d] = ..."): when the source text
// changes, storyc check names the translation as stale and the game shows the source text for it.
#pragma once

#include <string>
#include <vector>

namespace storyc {

// Refreshes every translation file among `paths` (a file in a language the story is written in is a
// source, left alone). A translation without a hash is taken as current and gets the hash of today's
// source text (that is how a translator marks a stale line translated again: delete its [hash]).
// With `addMissing`, that file (created in `language` when it does not exist) also gets every key no
// translation of its language has, with an empty text to fill in. Returns the exit code.
int WriteLoc(const std::vector<std::string>& paths, const std::string& addMissing, const std::string& language);

}  // namespace storyc
