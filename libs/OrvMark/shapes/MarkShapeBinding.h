// Serves the marking manager with the drawing library's shapes: flattened
// outlines with their pens and texts, and hatch fills.
#pragma once

// Installs the flattener and the fill function into CBaseMarkMgr. Called
// once at start-up, before the first mark.
void InstallMarkShapeBinding();
