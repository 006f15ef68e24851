// Serves the marking manager with the drawing library's shapes: flattened
// outlines with their pens and texts, hatch fills, and pens stored into
// document files.
#pragma once

// Installs the flattener, the fill and the pen-save functions into CBaseMarkMgr. Called
// once at start-up, before the first mark.
void InstallMarkShapeBinding();
