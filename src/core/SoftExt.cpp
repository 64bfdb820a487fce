#include "core/SoftExt.h"

#include <ostream>

#include "core/Ext.h"

std::ostream& operator<<(std::ostream& out, SoftExt value) {
  return out << static_cast<double>(value);
}

double PortableCos(double x) {
  return static_cast<double>(softext::Cos(SoftExt(x)));
}

double PortableSin(double x) {
  return static_cast<double>(softext::Sin(SoftExt(x)));
}
