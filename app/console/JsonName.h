// File names in the JSON that --json prints. A file name is a string of bytes
// that need not be UTF-8; JSON holds Unicode text. Every byte that is not part
// of valid UTF-8 is written as the lone surrogate \udcXX (XX the byte, 80..FF),
// the convention Python calls surrogateescape, so that
//   os.fsencode(json.loads(text)["input"])
// gives back the exact bytes. Valid UTF-8 is written as it is.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qel {

// sName as a JSON string literal, quotes included, by the rule above.
std::string JsonNameLiteral(const std::string& sName);
// Whether s is valid UTF-8 throughout (no surrogates, no overlong forms).
bool IsValidUtf8(const std::string& s);

// Lets names that are not UTF-8 go through nlohmann::json, which holds only
// UTF-8: Name() gives the value to store (the name itself when it is UTF-8,
// else a place-holder), Dump() writes the JSON with each place-holder
// replaced by the name's literal.
class TJsonNames {
 public:
  nlohmann::json Name(const std::string& sName);
  nlohmann::json Names(const std::vector<std::string>& names);
  std::string Dump(const nlohmann::json& j, int indent = 2) const;

 private:
  std::vector<std::string> FLiterals;  // by place-holder number
};

}  // namespace qel
