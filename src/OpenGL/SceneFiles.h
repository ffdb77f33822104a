#pragma once
// The main view's camera in a ".trans" view file (FileIO/ViewFile). The functions only set or
// read the scene's members; the caller applies the projection and model view and redraws.

class Scene;

// False when the file cannot be created.
bool writeSceneViewFile(const char* path, const Scene& scene);
// False, with the scene unchanged, when the file cannot be opened or is malformed.
bool readSceneViewFile(const char* path, Scene& scene);
