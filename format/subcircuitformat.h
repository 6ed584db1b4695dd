#pragma once

#include "subcircuit_export.h"

#include <QByteArray>
#include <QDomElement>
#include <QImage>
#include <QLatin1String>
#include <QString>

// The one definition of the .subckt file: element and attribute names, the
// dotted paths readers use, the readers' defaults and the layout of the two
// byte-valued elements. Writer and readers both use these names.
namespace SubCircuitFormat {

inline constexpr char FileExtension[] = ".subckt";
inline constexpr char DocumentType[] = "SubCircuit";

// Elements.
inline constexpr char SubCircuit[] = "SubCircuit";
inline constexpr char CircuitInfo[] = "CircuitInfo";
inline constexpr char Elements[] = "Elements";
inline constexpr char Element[] = "Element";
inline constexpr char Nodes[] = "Nodes";
inline constexpr char Node[] = "Node";
inline constexpr char ElementNode[] = "ElementNode";
inline constexpr char VelmarProjectFile[] = "VelmarProjectFile";
inline constexpr char GlobalVariables[] = "GlobalVariables";
inline constexpr char GlobalVariable[] = "GlobalVariable";
inline constexpr char SubCircuitInfo[] = "SubCircuitInfo";
inline constexpr char OutputVariables[] = "OutputVariables";
inline constexpr char OutputVariable[] = "OutputVariable";
inline constexpr char Parameters[] = "Parameters";
inline constexpr char Parameter[] = "Parameter";
inline constexpr char Pixmap[] = "Pixmap";
inline constexpr char Dimensions[] = "Dimensions";

// Attributes.
inline constexpr char ElementType[] = "ElementType";
inline constexpr char ID[] = "ID";
inline constexpr char ModelName[] = "ModelName";
inline constexpr char Name[] = "Name";
inline constexpr char Value[] = "Value";
inline constexpr char Type[] = "Type";
inline constexpr char ElementNodeName[] = "ElementNodeName";
inline constexpr char ElementID[] = "ElementID";
inline constexpr char X[] = "X";
inline constexpr char Y[] = "Y";
inline constexpr char ElementNodeOriginalName[] = "ElementNodeOriginalName";
inline constexpr char ElementNodeType[] = "ElementNodeType";
inline constexpr char Color[] = "Color";
inline constexpr char OriginalName[] = "OriginalName";
inline constexpr char OutVarType[] = "OutVarType";
inline constexpr char OutVarName[] = "OutVarName";
inline constexpr char ParameterType[] = "ParameterType";
inline constexpr char ElementParameter[] = "ElementParameter";
inline constexpr char Group[] = "Group";
inline constexpr char ParameterValue[] = "ParameterValue";
inline constexpr char Width[] = "Width";
inline constexpr char Height[] = "Height";
inline constexpr char Alignment[] = "Alignment";

// Values.
inline constexpr char AlignmentZoomFit[] = "ZoomFit";
inline constexpr char AlignmentCenter[] = "Center";
inline constexpr char OutVar[] = "OutVar";
inline constexpr char OutVarAC[] = "OutVarAC";
inline constexpr char IParams[] = "iparams";
inline constexpr char RParams[] = "rparams";
inline constexpr char SParams[] = "sparams";
inline constexpr char IgParams[] = "igparams";
inline constexpr char StParams[] = "stparams";
inline constexpr char DefaultDimension[] = "5";

// Dynamic properties carried by circuit objects.
inline constexpr char ElementListIndexProperty[] = "_ElementListIndex_";
inline constexpr char NodeListIndexProperty[] = "_NodeListIndex_";
inline constexpr char UniqueIdProperty[] = "_UniqueId_";

// Dotted paths, from the root's children.
inline constexpr char TerminalNodesPath[] = "SubCircuitInfo.Nodes.Node";
inline constexpr char ParametersPath[] = "SubCircuitInfo.Parameters.Parameter";
inline constexpr char OutputVariablesPath[] = "SubCircuitInfo.OutputVariables.OutputVariable";
inline constexpr char ElementsPath[] = "CircuitInfo.Elements.Element";
inline constexpr char CircuitNodesPath[] = "CircuitInfo.Nodes.Node";
inline constexpr char GlobalVariablesPath[] = "CircuitInfo.GlobalVariables.GlobalVariable";
inline constexpr char ProjectFilePath[] = "CircuitInfo.VelmarProjectFile";
inline constexpr char RootedProjectFilePath[] = "SubCircuit.CircuitInfo.VelmarProjectFile";

// Whether a file name names a library entry: it ends in FileExtension, in
// that case. The one rule of every place that lists, opens or edits entries:
// the writer names every file so, and "AMP.SUBCKT" taken for an entry was
// opened as "AMP.subckt" and edited into a second entry beside it.
SUBCIRCUIT_EXPORT bool isLibraryFileName(const QString &fileName);

// Pixels per grid point.
inline constexpr int GridSize = 10;

// The largest symbol body a reader accepts, per side, in grid points; a bigger
// one reads as no symbol. The size dialog makes at most 100 x 50.
inline constexpr int MaxDimension = 200;

// The largest picture a reader accepts, per side; a bigger one reads as no picture.
inline constexpr int MaxPictureSide = 16384;
// The largest picture written, per side. Pixels are stored raw (four bytes
// each, base64 in the file), and a symbol body is a few dozen pixels across:
// a bigger picture only makes every file and every read larger.
inline constexpr int MaxStoredPictureSide = 128;

// Whole number attribute: base 10; missing reads as defaultText, unparsable as 0.
SUBCIRCUIT_EXPORT int readInt(const QDomElement &element, const QString &attribute,
                              const QString &defaultText = QString());
// Real attribute; missing or unparsable reads as 0.
SUBCIRCUIT_EXPORT double readReal(const QDomElement &element, const QString &attribute);
// Parameter Group: empty (ungrouped) or unparsable reads as 0.
SUBCIRCUIT_EXPORT int readGroup(const QDomElement &parameter);
// The group as written: empty text for 0 (ungrouped).
SUBCIRCUIT_EXPORT QString groupText(int group);

// The body of the symbol, as Dimensions gives it.
struct SymbolDimensions
{
    int width = 5;  // grid points
    int height = 5; // grid points
    bool zoomFit = true;
};
// Reads Dimensions (null element: the defaults).
SUBCIRCUIT_EXPORT SymbolDimensions readDimensions(const QDomElement &dimensions);

// Picture bytes: Width x Height pixels, rows from the top, one 0xAARRGGBB word
// per pixel in machine byte order, no padding.
SUBCIRCUIT_EXPORT QByteArray pictureBytes(const QImage &picture);
// picture scaled down, keeping its aspect ratio, to fit MaxStoredPictureSide.
SUBCIRCUIT_EXPORT QImage storablePicture(const QImage &picture);
// A null image unless width and height are positive, within MaxPictureSide,
// the image can be allocated and bytes holds at least width * height * 4 bytes.
SUBCIRCUIT_EXPORT QImage pictureFromBytes(qint64 width, qint64 height, const QByteArray &bytes);

// VelmarProjectFile bytes: qCompress at the default level (4-byte big-endian
// length, then a zlib stream).
SUBCIRCUIT_EXPORT QByteArray compressProject(const QByteArray &project);
// Empty when bytes are not a valid compressed project.
SUBCIRCUIT_EXPORT QByteArray decompressProject(const QByteArray &bytes);

} // namespace SubCircuitFormat
