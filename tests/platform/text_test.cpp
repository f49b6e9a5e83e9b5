/*
 * Converts text between UTF-16 and UTF-8 in both directions, and checks that broken input turns
 * into U+FFFD without failing the call.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, RoundTripsAndReplacesBrokenSequences) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"clip.avi", "clip.avi"},
      {u"caf\u00e9 \u65e5\u672c", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
      {u"\U0001F3AC.mp4", "\xf0\x9f\x8e\xac.mp4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16);
  }
  // The literal is split because "\xffb" would be read as a single hexadecimal escape.
  EXPECT_EQ(platform::Utf8ToUtf16("a\xff"
                                  "b"),
            u"a\uFFFDb");
  // The broken bytes are replaced one by one, so two bytes give two marks.
  EXPECT_EQ(platform::Utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(platform::Utf8ToUtf16("\xe6\x97"), u"\uFFFD\uFFFD");  // cut short
  // A surrogate without its partner becomes the UTF-8 form of U+FFFD.
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");
}

}  // namespace
