// Serves the marking manager with the drawing library's shapes: flattened
// outlines with their pens and texts, hatch fills, pens stored into document
// files, and the key input of texts that take typed text.
#pragma once

// Installs the flattener, the fill, the pen-save and the key-input functions
// into CBaseMarkMgr. Called once at start-up, before the first mark.
void InstallMarkShapeBinding();
