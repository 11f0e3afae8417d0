// The 256-colour table of drawings: seven named colours, two greys, 24 hues
// in ten shades each, and six greys.
#include <algorithm>
#include <cmath>

#include "cad/view/scene.h"

namespace sb::cad::view {

namespace {
Rgb Pack(double r, double g, double b) {
  auto c = [](double v) { return static_cast<Rgb>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}
}  // namespace

Rgb ColourOfIndex(int index) {
  static const Rgb kNamed[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                 0x0000FF, 0xFF00FF, kForeground, 0x808080, 0xC0C0C0};
  if (index < 0) index = -index;  // a layer switched off keeps its colour as a negative index
  if (index >= 1 && index <= 9) return kNamed[index];
  if (index >= 250 && index <= 255) {
    static const Rgb kGreys[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    return kGreys[index - 250];
  }
  if (index < 10 || index > 249) return kForeground;
  // Hue in steps of 15 degrees; shades pair a full and a half saturation at
  // falling brightness.
  int hue = (index - 10) / 10, shade = (index - 10) % 10;
  static const double kValue[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
  double v = kValue[shade / 2], s = shade % 2 ? 0.5 : 1.0;
  double h = hue * 15.0 / 60.0;
  int sector = static_cast<int>(std::floor(h)) % 6;
  double f = h - std::floor(h);
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return Pack(v, t, p);
    case 1: return Pack(q, v, p);
    case 2: return Pack(p, v, t);
    case 3: return Pack(p, q, v);
    case 4: return Pack(t, p, v);
    default: return Pack(v, p, q);
  }
}

}  // namespace sb::cad::view
