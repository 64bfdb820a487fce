#pragma once
// The title screen and the wait for the viewer.

#include <string_view>

inline constexpr std::string_view kBannerFrant = "============= FINAL2 $N+,E+ =";
inline constexpr std::string_view kBannerFrant87 = "============= FINAL2 $N+,E- =";

// Fourteen shadowed lines straight onto Screen.
void DrawTitleScreen(std::string_view banner);
// Polls for a key, takes it, and drains the rest; Escape ends the program.
void TitleWait();
