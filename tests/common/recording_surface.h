// A drawing surface that records what the base class asks of the device:
// rectangle fills, colours and lines, and the images it was asked to make.
#ifndef LEKVANO_TESTS_RECORDING_SURFACE_H
#define LEKVANO_TESTS_RECORDING_SURFACE_H

#include <set>
#include <string>
#include <vector>

#include "gr_Graphics.h"
#include "ut_misc.h"

class RecordingSurface : public GR_Graphics
{
public:
    struct Fill
    {
        int x, y, w, h;
        unsigned char r, g, b;
    };
    struct Line
    {
        int x1, y1, x2, y2;
    };

    explicit RecordingSurface(UT_uint32 dpi = 96) : m_dpi(dpi) {}

    // Characters in `missing` have no glyph in the current font.
    int measureUnRemappedChar(UT_UCS2Char c) override
    {
        m_measured.push_back(c);
        return m_missing.count(c) ? 0 : 10;
    }
    void setColor(const UT_RGBColor& c) override { m_colors.push_back(c); }
    void drawLine(int x1, int y1, int x2, int y2) override { m_lines.push_back({x1, y1, x2, y2}); }
    void fillRect(const UT_RGBColor& c, int x, int y, int w, int h) override
    {
        m_fills.push_back({x, y, w, h, c.m_red, c.m_grn, c.m_blu});
    }

    void setApp(XAP_App* pApp) { m_pApp = pApp; }

    UT_uint32 m_dpi;
    std::set<UT_UCS2Char> m_missing;
    std::vector<UT_UCS2Char> m_measured;
    std::vector<UT_RGBColor> m_colors;
    std::vector<Line> m_lines;
    std::vector<Fill> m_fills;

protected:
    UT_uint32 getDeviceResolution() const override { return m_dpi; }
};

#endif
