#pragma once

// How the symbol picture sits in the symbol body; stored as "ZoomFit" or "Center".
enum PixmapPlacement { ZoomFit = 0, AlignCenter = 1 };
