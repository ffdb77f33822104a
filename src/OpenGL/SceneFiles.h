#pragma once
// The main view's and the Veronese view's cameras in ".trans" view files (FileIO/ViewFile), one
// format for both. The functions only set or read the view's members; the caller applies the
// projection and model view and redraws.

class Scene;
class VeroneseManifoldScene;

// False when the file cannot be created.
bool writeSceneViewFile(const char* path, const Scene& scene);
// False, with the scene unchanged, when the file cannot be opened or is malformed.
bool readSceneViewFile(const char* path, Scene& scene);
bool writeVeroneseViewFile(const char* path, const VeroneseManifoldScene& scene);
bool readVeroneseViewFile(const char* path, VeroneseManifoldScene& scene);
