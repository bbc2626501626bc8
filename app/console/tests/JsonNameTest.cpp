#include "app/console/JsonName.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qel::test {
namespace {

TEST(JsonName, BytesThatAreNotUtf8BecomeLoneSurrogates) {
  const struct {
    std::string name, literal;
  } cases[] = {
      {"a.qel", "\"a.qel\""},
      {"\xC3\xA4.qel", "\"\xC3\xA4.qel\""},                      // valid UTF-8 stays
      {"n\xFFx.qel", "\"n\\udcffx.qel\""},                       // Latin-1 byte
      {"\xE2\x82.qel", "\"\\udce2\\udc82.qel\""},                // a cut-off sequence
      {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},             // an encoded surrogate
      {"\xC0\xAF", "\"\\udcc0\\udcaf\""},                        // overlong
      {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},  // beyond U+10FFFF
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"q\"b\\s\n\x01", "\"q\\\"b\\\\s\\n\\u0001\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonNameLiteral(c.name), c.literal) << c.name;
  // Names in an object: only the invalid ones take the place-holder's way.
  TJsonNames names;
  const nlohmann::json j = {{"a", names.Name("n\xFF")}, {"b", names.Names({"ok", "\x80"})}, {"c", "x\x01"}};
  EXPECT_EQ(names.Dump(j, -1), "{\"a\":\"n\\udcff\",\"b\":[\"ok\",\"\\udc80\"],\"c\":\"x\\u0001\"}");
}

}  // namespace
}  // namespace qel::test
