// Drawing surfaces: a memory DC with a compatible bitmap selected into it.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"

BOOL CreateDrawSurface(HDC dc, int width, int height, DrawSurface* surface) {
  surface->dc = NULL;
  surface->bitmap = NULL;
  surface->width = 0;
  surface->height = 0;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (bitmap == NULL) return FALSE;
  HDC memory = CreateCompatibleDC(dc);
  if (memory == NULL) {
    DeleteObject(bitmap);
    return FALSE;
  }
  SelectObject(memory, bitmap);
  surface->dc = memory;
  surface->bitmap = bitmap;
  surface->width = width;
  surface->height = height;
  return TRUE;
}

void DeleteDrawSurface(DrawSurface* surface) {
  // The DC first: the bitmap is still selected into it.
  if (surface->dc != NULL) DeleteDC(surface->dc);
  if (surface->bitmap != NULL) DeleteObject(surface->bitmap);
  surface->dc = NULL;
  surface->bitmap = NULL;
  surface->width = 0;
  surface->height = 0;
}
