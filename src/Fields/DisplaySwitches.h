#pragma once
// The display switches of the panels: what the main, Veronese and glyph views draw and how,
// and the few switches that steer the analyses behind those displays. Plain values; the panels
// bind their check boxes to them. The mode and neutral surfaces' and the traced degenerate curves'
// switches are their parts' (ModeSurfaceState.h, NeutralSurfaceState.h, DegenerateCurvesState.h).

struct DisplaySwitches {
    // Overlays of the median-eigenvector sphere.
    bool showAllRegions = false;
    bool showRealAndComplex = false;
    bool showCCWandCW = false;
    bool showSignDiff = false;
    bool showM1Sign = true;
    bool showM2Sign = false;
    bool showTangent = false;
    bool nonrepeat = false;
    // The sphere at infinity replaces the main view's frame.
    bool showInfiniteSphereXyz = false;
    // The cut-plane marker drawn translucent by the depth peeling ("Show Trans Plane").
    bool showTransPlane = false;
    // The iso-surfaces of the discrete field: the neutral one and the mode one.
    bool showMatchingTetsNeutralSurface = false;
    bool showModeSurfaceMarchingTets = false;
    // Switches that steer the linear-field analysis.
    bool showNeutralSurfaceLic = false;
    // On at set-up: the view opens on the median-eigenvector directions, which the analysis then
    // writes over the boundary field's drawn directions (its values and singularities stay).
    bool showMesLic = true;
    bool useNewA = true;
    bool twoDirsComplex = false;
    bool majorLic = true;
    bool minorLic = true;
    bool showSelectEVs = false;
    // The Veronese view's sphere and overlays: the neutral level set with "Show Neutral Surface
    // LIC", the translucent shell, the projected critical points, the picked mid points.
    bool showNeutralLevelSets = false;
    bool showMesTransparent = false;
    bool showProjectedCriticalPoints = false;
    bool pickFromModeSurface = true;
    // Display switches of the visualisation, degenerate-curve and linear-field panels.
    // The linear field's ("new") degenerate curves in their colourings (the traced ones' switches
    // are their part's, DegenerateCurvesState.h).
    bool showNewDegenerateCurves = true;
    bool showNewDegenerateCurvesWT = false;
    bool showNewDegenerateCurvesPL = false;
    bool showNewDegenerateCurvesMagnitude = false;
    // The line integral convolution on the plane through the picked degenerate point.
    bool showPickedCurvePlaneLic = false;
    // 0 superquadric, 1 cube, 2 crossed ellipsoids ("Traceless").
    int glyphKind = 0;
    bool showTensorGlyphs = false;
    bool showTensorElements = false;
    bool showMagnitudeSurface = false;
    bool showOrientConstraints = false;
    bool showHyperstreamlines = false;
    bool showNormalMap = false;
    bool showWedgeTrisectorMap = false;
    // The regions of the median-eigenvector sphere on the intersection tetrahedron.
    bool showMesTetRegions = false;
    // The reference tetrahedron's selected face drawn on its own ("Show Tet Face").
    bool showTetFace = false;
    // The selected face drawn translucent by the depth peeling ("Show Trans Tet Face ").
    bool showTetFaceTransparent = false;
};
