// Printing a picture file fitted to the page, on the printer the user named.
#pragma once

#include "String.h"

class QPainter;
class QPrinter;
class QRect;
class QSize;

// Prints file on the printer named device on paper of the given width and
// length (tenths of a millimetre; 0 keeps the printer's paper). 1 when the
// page went to the printer; 0 when the printer is unknown, the file is not
// a picture or the job could not start, or the picture is beyond the print's
// bound (the user is told).
int PrintBitmapFile(CString file, CString device, short nPaperWidth, short nPaperLength);
// The same on a printer set up by the caller (a PDF file in tests).
bool PrintBitmapFileOn(QPrinter& printer, const CString& file);
// Whether a picture of that size may be printed: the program's own bound,
// which the image read for the print is given room for.
bool PrintPixelsFit(const QSize& size);
// Draws the picture into rect, scaled to fit with its aspect kept, from the
// rectangle's top-left corner; false when the file is not a picture.
bool DrawBitmapFileFitted(QPainter& painter, const QRect& rect, const CString& file);
