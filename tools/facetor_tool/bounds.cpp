#include "tools/facetor_tool/bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "tools/facetor_tool/engine_facts.h"

namespace tool {

namespace {

// True when the value fits a signed 16-bit integer.
bool Fits16(std::int64_t value) {
  return value >= INT16_MIN && value <= INT16_MAX;
}

}  // namespace

NormalCheck CheckNormal(const Point3& p1, const Point3& p2, const Point3& p3) {
  NormalCheck check;
  auto keep = [&check](std::int64_t value, const std::string& what) {
    if (!check.fits) return value;
    if (!Fits16(value)) {
      check.fits = false;
      check.overflow = what + " = " + std::to_string(value);
    }
    check.largest = std::max(check.largest, std::abs(value));
    return value;
  };
  static const char* const axis[] = {"x", "y", "z"};
  Point3 a{}, b{};
  for (int k = 0; k < 3; ++k) a[k] = keep(p2[k] - p1[k], std::string("(P2 - P1).") + axis[k]);
  for (int k = 0; k < 3; ++k) b[k] = keep(p3[k] - p1[k], std::string("(P3 - P1).") + axis[k]);
  // Each component is a product minus a product: x from y, z; y from z, x; z from x, y.
  for (int k = 0; k < 3; ++k) {
    const int u = (k + 1) % 3, v = (k + 2) % 3;
    const std::string left = std::string("(P2 - P1).") + axis[u] + " * (P3 - P1)." + axis[v];
    const std::string right = std::string("(P2 - P1).") + axis[v] + " * (P3 - P1)." + axis[u];
    const std::int64_t first = keep(a[u] * b[v], left);
    const std::int64_t second = keep(a[v] * b[u], right);
    keep(first - second, std::string("the normal's ") + axis[k]);
  }
  return check;
}

double ProjectionStretch(const std::array<int, 3>& position, double radius) {
  // The stretch at a point is 256/d * sqrt(1 + (x*x + y*y)/(d*d)) with d its distance from the
  // eye plane: largest where d is smallest and the point farthest off the axis. Each slice of
  // the ball in z takes its nearest depth and its widest reach, so the result bounds the truth.
  constexpr int Slices = 4096;
  const double offAxis = std::hypot(position[0], position[1]);
  double worst = 0;
  for (int k = 0; k < Slices; ++k) {
    const double lo = -radius + 2 * radius * k / Slices;
    const double hi = -radius + 2 * radius * (k + 1) / Slices;
    const double d = EyeDistance + position[2] + lo;
    if (d <= 0) return std::numeric_limits<double>::infinity();
    const double nearest = (lo <= 0 && hi >= 0) ? 0 : std::min(std::abs(lo), std::abs(hi));
    const double rho = offAxis + std::sqrt(std::max(0.0, radius * radius - nearest * nearest));
    worst = std::max(worst, FocalLength / d * std::sqrt(1 + rho * rho / (d * d)));
  }
  return worst;
}

double BackFaceBound(double edge1, double edge2, double stretch) {
  // On the screen an edge is at most the stretched model edge, widened by the rounding of both
  // rotated ends (sqrt 3 together) and of both screen ends (sqrt 2). Every difference of the
  // test is a coordinate of one of the two edge vectors, and both products and their
  // difference are at most the product of the two lengths.
  auto onScreen = [stretch](double edge) {
    return stretch * (edge * (1 + 1e-9) + std::sqrt(3.0)) + std::sqrt(2.0);
  };
  return onScreen(edge1) * onScreen(edge2);
}

double RotatedReach(double radius) {
  return radius * (1 + 1e-9) + std::sqrt(3.0) / 2;
}

}  // namespace tool
