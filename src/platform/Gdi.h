// The platform's drawing API: colour values, pens, brushes, fonts and a device context that
// draws into an image with the platform's pixel rules (right and bottom edges exclusive, line
// end points not drawn, XOR lines and rectangles, colour-keyed copies).
#pragma once

#include "platform/Geometry.h"
#include "platform/JpegDecoder.h"
#include "platform/Text.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GetGValue(COLORREF c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GetBValue(COLORREF c) {
    return static_cast<std::uint8_t>(c >> 16);
}
inline QColor ToQColor(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// What GetPixel answers outside the image.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// DrawText formats. DT_TOP and DT_LEFT are the defaults; DT_VCENTER and DT_BOTTOM act only
// together with DT_SINGLELINE.
inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;

// Background modes for text.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Mix modes for pens and rectangle fills.
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_COPYPEN = 13;

// The one raster operation of the blits.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Stretch modes: COLORONCOLOR samples the nearest source pixel, HALFTONE filters.
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// The device's system font height, used when a font asks for height 0.
inline constexpr int kDefaultFontHeight = 12;

class CPen {
public:
    // The null pen: outlines are not drawn.
    CPen() = default;
    CPen(COLORREF colour, int width) : m_null(false), m_colour(colour), m_width(width) {}

    bool IsNull() const { return m_null; }
    COLORREF GetColour() const { return m_colour; }
    int GetWidth() const { return m_width; }

private:
    bool m_null = true;
    COLORREF m_colour = 0;
    int m_width = 1;
};

class CBrush {
public:
    // The null brush: shapes are not filled.
    CBrush() = default;
    explicit CBrush(COLORREF colour) : m_null(false), m_colour(colour) {}

    bool IsNull() const { return m_null; }
    COLORREF GetColour() const { return m_colour; }

private:
    bool m_null = true;
    COLORREF m_colour = 0;
};

struct CFont {
    int height = 0;  // pixels; 0 for kDefaultFontHeight
    bool bold = false;
    bool underline = false;
    CString face;  // empty for the application's default family

    bool operator==(const CFont&) const = default;
};

// How a DIB is put on the screen: as stored, or turned 90 degrees clockwise.
enum class EDibTurn { Upright, Clockwise };

// The rows of an image from one look at its bits, row 0 at the top. For a 32-bit image: scanLine
// on a writable image checks for a detach on every call, so only for an image that nothing else
// shares while it is drawn into.
template <typename Pixel>
struct CPixelRows {
    Pixel* first;
    std::ptrdiff_t pitch;  // in pixels

    Pixel* operator[](int y) const { return first + y * pitch; }
};
CPixelRows<std::uint32_t> PixelRows(QImage& image);
CPixelRows<const std::uint32_t> PixelRows(const QImage& image);
// The pixel rows of a bitmap, as those of a 32-bit image.
CPixelRows<std::uint32_t> DibRows(CDib& dib);
CPixelRows<const std::uint32_t> DibRows(const CDib& dib);

// Layout pixels on a screen of more device pixels: at a scale s, layout pixel x covers the device
// pixels from ToDevicePixels(x, s) up to ToDevicePixels(x + 1, s), so that neighbours tile.
int ToDevicePixels(int layout, double scale);
RECT ToDevicePixels(const RECT& layout, double scale);

// A device context over an image (the window surface's, or its own for an off-screen bitmap).
// Pixels are 32-bit RGB. Coordinates are layout pixels; over an image of a device pixel ratio
// above 1 each of them is a block of device pixels, and only StretchDib draws the device pixels
// one by one. Every drawing call also widens GetDrawnBounds, so that the owner of the image
// knows what to repaint.
class CDC {
public:
    // Draws into target, which must outlive the context, at the target's device pixel ratio.
    explicit CDC(QImage* target);
    // An off-screen bitmap of its own, black.
    CDC(int width, int height);
    // The same with scale device pixels per layout pixel, as a window surface of that scale.
    CDC(int width, int height, double scale);
    // An off-screen bitmap holding image (converted to 32-bit RGB if needed).
    explicit CDC(const QImage& image);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    ~CDC();

    // In device pixels.
    const QImage& GetImage() const { return *m_image; }
    // In layout pixels.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Device pixels per layout pixel.
    double GetScale() const { return m_scale; }
    // The union of everything drawn so far; empty if nothing was.
    RECT GetDrawnBounds() const;
    // The same as separate rectangles, so that parts drawn apart are repainted apart.
    const QRegion& GetDrawnRegion() const { return m_drawnRegion; }

    CPen SelectPen(const CPen& pen);
    CBrush SelectBrush(const CBrush& brush);
    CFont SelectFont(const CFont& font);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);
    int SetROP2(int mode);
    int SetStretchBltMode(int mode);

    void FillRect(const RECT& rect, COLORREF colour);
    // Outline with the pen (inside the rectangle), interior with the brush; both mix by ROP2.
    void Rectangle(int left, int top, int right, int bottom);
    void MoveTo(int x, int y);
    // Draws from the current position up to, but not including, (x, y), which becomes current.
    void LineTo(int x, int y);
    // Lines through the points; the last point is not drawn.
    void Polyline(std::span<const POINT> points);
    // Filled with the brush (alternate rule), outlined with the pen, closed.
    void Polygon(std::span<const POINT> points);
    void SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;
    // Dotted outline by XOR: drawing the same rectangle twice restores the pixels.
    void DrawFocusRect(const RECT& rect);

    // Returns the text's height; with DT_CALCRECT sets rect to the text's extent instead of
    // drawing (keeping left and top, and the width for DT_WORDBREAK).
    int DrawText(const CString& text, RECT* rect, unsigned format);

    bool BitBlt(int x, int y, int width, int height, const CDC& source, int sourceX, int sourceY,
                std::uint32_t rop = SRCCOPY);
    bool StretchBlt(int x, int y, int width, int height, const CDC& source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, std::uint32_t rop = SRCCOPY);
    // A stretched copy that leaves destination pixels alone where the source has key.
    bool TransparentImage(int x, int y, int width, int height, const CDC& source, int sourceX,
                          int sourceY, int sourceWidth, int sourceHeight, COLORREF key);
    // The whole bitmap stretched onto dest's device pixels, in the stretch mode (a bitmap of
    // their size lands 1:1); turned, the picture's left edge becomes the top edge.
    void StretchDib(const RECT& dest, const CDib& dib, EDibTurn turn = EDibTurn::Upright);
    // Only the part of the bitmap (picture pixels, top row 0) and the destination pixels that
    // show it, which is all a repaint then covers.
    void StretchDib(const RECT& dest, const CDib& dib, EDibTurn turn, const RECT& part);

private:
    int Device(int layout) const { return m_unit ? layout : ToDevicePixels(layout, m_scale); }
    QRect DeviceRect(const QRect& layout) const;
    QRect LayoutRect() const { return QRect(0, 0, m_width, m_height); }
    // The device pixels of a layout area, set or mixed by XOR.
    void FillDevice(const QRect& layout, std::uint32_t rgb, bool mix);
    // Each device pixel of the destination takes the source's device pixel under its centre.
    void SampledCopy(int x, int y, int width, int height, const CDC& source, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight, COLORREF key);
    void StretchDibFiltered(const QRect& target, const CDib& dib, bool turned);
    // The shown part (in shown picture pixels) sampled onto target's device pixels; whole when
    // that part is the whole picture.
    void StretchDibNearest(const QRect& target, const CDib& dib, bool turned,
                           const QRect& shownPart, bool whole);
    // 1:1: the shown area (in shown picture pixels) onto the device pixels at at.
    void CopyDibOneToOne(const CDib& dib, bool turned, const QRect& shown, const QPoint& at);
    // The layout pixels that cover an area of device pixels.
    QRect LayoutCover(const QRect& deviceArea) const;
    void Touch(const QRect& area);
    using CRows = CPixelRows<std::uint32_t>;
    CRows Rows() const;
    void Plot(const CRows& rows, int x, int y, std::uint32_t rgb);
    void HorizontalSpan(const CRows& rows, int x0, int x1, int y, std::uint32_t rgb);
    void ThinLine(int x0, int y0, int x1, int y1);
    void WideLine(int x0, int y0, int x1, int y1);

    std::unique_ptr<QImage> m_ownImage;
    QImage* m_image;
    double m_scale = 1.0;
    bool m_unit = true;  // one device pixel per layout pixel: the plain paths
    int m_width = 0;
    int m_height = 0;
    QRect m_drawn;
    QRegion m_drawnRegion;
    CPen m_pen{0, 1};
    CBrush m_brush{RGB(255, 255, 255)};
    CFont m_font;
    COLORREF m_textColour = 0;
    COLORREF m_bkColour = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    int m_rop = R2_COPYPEN;
    int m_stretchMode = COLORONCOLOR;
    POINT m_position;
};
