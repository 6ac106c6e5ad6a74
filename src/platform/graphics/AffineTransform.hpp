// Points, sizes, rectangles and 2-D affine transforms of the drawing space (y axis up).
//
// Conventions: a transform maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty). The operations that
// translate, scale or rotate a transform put the new step *before* the existing one when a point is
// mapped (t.translated(dx, dy) first shifts the point, then applies t), as drawing contexts do when
// their transform is changed. Angles are radians, counter-clockwise. All types are plain values.
#pragma once

#include <algorithm>
#include <cmath>

namespace lvp {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0, height = 0;
    bool isZero() const { return width == 0 && height == 0; }
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double angle) {
        double s = std::sin(angle), co = std::cos(angle);
        // Snap the quarter turns so that they stay exact pixel moves.
        if (std::abs(s) < 1e-12) s = 0;
        if (std::abs(co) < 1e-12) co = 0;
        return {co, s, -s, co, 0, 0};
    }

    // first then second, as mappings of points.
    static AffineTransform concat(const AffineTransform& first, const AffineTransform& second) {
        return {first.a * second.a + first.b * second.c,
                first.a * second.b + first.b * second.d,
                first.c * second.a + first.d * second.c,
                first.c * second.b + first.d * second.d,
                first.tx * second.a + first.ty * second.c + second.tx,
                first.tx * second.b + first.ty * second.d + second.ty};
    }

    AffineTransform translated(double dx, double dy) const {
        return concat(translation(dx, dy), *this);
    }
    AffineTransform scaled(double sx, double sy) const { return concat(scaling(sx, sy), *this); }
    AffineTransform rotated(double angle) const { return concat(rotation(angle), *this); }

    double determinant() const { return a * d - b * c; }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // The inverse, or the transform unchanged when it is singular.
    AffineTransform inverted() const {
        double det = determinant();
        if (det == 0) return *this;
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the rectangle's four mapped corners.
    Rect apply(const Rect& r) const {
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {{x0, y0}, {x1 - x0, y1 - y0}};
    }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace lvp
