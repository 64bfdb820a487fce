#pragma once
// The checks that the command line and the page's address share, so that both refuse the
// same values and the same combinations for the same reasons. Each gives the reason in
// words, without the option's name (each side names its options its own way), and an
// empty string for what is good.

#include <cstdint>
#include <string>
#include <string_view>

// A whole decimal number from min to max, whatever its leading zeros ("010" is ten,
// "0x10" no number), as a person reads it.
struct DecimalValue {
  std::uint64_t Value = 0;
  std::string Problem;
};
DecimalValue ReadDecimal(const std::string& text, std::uint64_t min, std::uint64_t max);

// The scene's name, exactly as the scene order has it.
std::string SceneNameProblem(const std::string& name);
// A key script as --keys takes it; an empty one is most often an unset shell variable.
std::string KeyScriptProblem(const std::string& script);

// What the first scene played and the last one say together; fromGiven and toGiven are
// the two options as the user wrote them ("--from credits", "from=credits").
std::string SceneOrderProblem(const std::string& from, const std::string& to,
                              const std::string& fromGiven, const std::string& toGiven);

// An option that takes a value, given more than once.
std::string GivenTimesProblem(std::string_view times);

// The scenes in their order, separator between.
std::string SceneNames(const char* separator);
// The message's quoting of what the user gave: in double quotes, on one line.
std::string Quoted(const std::string& text);
