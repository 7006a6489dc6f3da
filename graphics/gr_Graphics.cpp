#include "gr_Graphics.h"

GR_Font::~GR_Font()
{
}

GR_Graphics::GR_Graphics()
    : m_iZoomPercentage(100)
{
}

GR_Graphics::~GR_Graphics()
{
}

void GR_Graphics::setZoomPercentage(UT_uint32 iZoom)
{
    m_iZoomPercentage = iZoom;
}

UT_uint32 GR_Graphics::getZoomPercentage() const
{
    return m_iZoomPercentage;
}

UT_uint32 GR_Graphics::getResolution() const
{
    return getDeviceResolution() * m_iZoomPercentage / 100;
}
