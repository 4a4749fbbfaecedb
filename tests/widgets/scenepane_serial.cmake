# Read by CTest after the canvas tests were discovered (see tests/canvas.cmake).
set_tests_properties(
    CanvasTest.SnapshotWorkerWritesAnRgbaPngOfTheFigureAndCopiesItsPath
    CanvasTest.UnwritablePathRaisesAfterTheLogLineAndCopiesNothing
    CanvasSnapshotTest.OkOnAFreshFormWritesCanvasPngHereAndCopiesTheRelativeName
    CanvasSnapshotTest.EveryRequestOpensItsOwnFormAndApplyKeepsItOpen
    CanvasSnapshotTest.UnwritableNameLeavesTheFormOpenAndTheClipboardAlone
    PROPERTIES RUN_SERIAL TRUE)
