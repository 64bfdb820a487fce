/*
 * Hands every caller a reference to the same static font table.
 */
#include "platform/Font.h"

const RomFontData& BuiltinFont() {
  static const RomFontData kFont{};
  return kFont;
}
