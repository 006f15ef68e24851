// Printing a picture file fitted to the page, on the printer the user named.
#pragma once

#include "String.h"

class QPainter;
class QPrinter;
class QRect;

// Prints file on the printer named device on paper of the given width and
// length (tenths of a millimetre; 0 keeps the printer's paper). 1 when the
// page went to the printer; 0 when the printer is unknown, the file is not
// a picture or the job could not start (the user is told).
int PrintBitmapFile(CString file, CString device, short nPaperWidth, short nPaperLength);
// The same on a printer set up by the caller (a PDF file in tests).
bool PrintBitmapFileOn(QPrinter& printer, const CString& file);
// Draws the picture into rect, scaled to fit with its aspect kept, from the
// rectangle's top-left corner; false when the file is not a picture.
bool DrawBitmapFileFitted(QPainter& painter, const QRect& rect, const CString& file);
