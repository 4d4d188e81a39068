#pragma once

// Connects the report engine's core to what the output layers build above
// it. Called once after vezInitialize; vezOutputFinalize undoes it before
// vezFinalize.
void vezOutputInitialize();
void vezOutputFinalize();
