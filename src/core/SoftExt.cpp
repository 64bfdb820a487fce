/*
 * Prints a SoftExt through its double conversion, so neighbouring values can print alike.
 */
#include "core/SoftExt.h"

#include <ostream>

#include "core/Ext.h"

std::ostream& operator<<(std::ostream& out, SoftExt value) {
  return out << static_cast<double>(value);
}
