#include "tamrix/catalogue/parameter_availability.h"

#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "status/drive_status.h"
#include "tamrix/catalogue/drive_configuration.h"
#include "tamrix/catalogue/enabling_rules.h"

namespace tamrix {
namespace {

// One row per catalogue variable, in catalogue order, with the variable's catalogue id. The
// twelve columns: logic below 3, then firmware 2.0, 2.1, S1.0, S2.0, 3.0, 3.1, 3.2, 4.0 and the
// network lines 102., 105., 106.
constexpr std::array<VersionSupportRow, kCatalogueEntryCount> kVersionSupportRows = {{
    {1, "AFBDivisorSrc",         {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {2, "AFBEnDatEnb",           {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {3, "AFBHallsDis",           {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {136, "AFBMitEn",            {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    {4, "AFBSrc",                {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {5, "ARF0",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {6, "ARF1",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {7, "AuxFBComAng",           {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {8, "AuxFBDivisor",          {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {9, "AuxFBEnDatFlt",         {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {10, "AuxFBHallFlt",         {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {139, "AuxFBMitAlrm",        {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    {137, "AuxFBMitFlt",         {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    {11, "AuxFBPTCFlt",          {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {12, "AuxFBSCDFlt",          {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {13, "AuxFBType",            {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {14, "BatFDis",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {0, "BQ0B2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ0K1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ0B1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ0K2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ1B2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ1K1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ1B1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ1K2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ2B2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ2K1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ2B1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ2K2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ3B2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ3K1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ3B1",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {0, "BQ3K2",                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {15, "CmdF0",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {16, "CmdGain",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {17, "CmdIn",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {18, "CmdInNullEnb",         {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {19, "CmdOffset",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {20, "CmdSrc",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {21, "Command",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {22, "CommMode",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {23, "CommOff",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {24, "DeadBand",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {25, "DInp1",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {26, "DInp1 (EnbHWInp)",     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {27, "DInp1Pol",             {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {28, "DInp2",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {29, "DInp2 (InhibitCW)",    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {30, "DInp2Pol",             {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {31, "DInp3",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {32, "DInp3 (InhibitCCW)",   {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {33, "DInp3Pol",             {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {34, "DInp4",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {35, "DInp4 (MSInp1)",       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {36, "DInp4Pol",             {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {37, "DM1Map",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {38, "DM2Map",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {39, "DPoles",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {40, "DriveOK",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {41, "EEData",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {42, "EEFuncDone",           {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {43, "EMUAI",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {44, "EMUBI",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {45, "EMUFunc",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {46, "Enabled",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {47, "EnbHWInp",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {48, "EncOut",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {49, "EncOutPPR",            {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
    {50, "EncOutZOffset",        {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    {51, "EnDatDistMT",          {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {52, "EnDatNumClks",         {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {53, "EnDatPPR",             {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {54, "EnInhibitCCW",         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {55, "EnInhibitCW",          {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {56, "ExtFaults",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {57, "FaultCode",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {138, "FAULTHISPNTR",        {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    {140, "FaultHistory",        {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    {141, "FBDivisor",           {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
    {58, "FBSrc",                {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {140, "FbType",              {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    {141, "FilterType",          {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    {59, "FltDiag",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {60, "FltRstMode",           {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {61, "FoldBack",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {62, "FTFail",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {63, "FTPass",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {64, "GearIn",               {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {65, "GearOut",              {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {66, "HallInp",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {67, "HSInp1",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {68, "HSInp1Pol",            {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {69, "HSOT",                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {70, "HSTemp",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {71, "HstSet",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {72, "I2TF0",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {73, "I2TTrip",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {74, "IdCmd",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {75, "IdFB",                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {76, "IFB",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {77, "ILmtMinus",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {78, "ILmtPlus",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {79, "InhibitCCW",           {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {80, "InhibitCW",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {81, "ISPConfig",            {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {82, "ISPEnable",            {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {83, "ISPErase",             {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {84, "ISPProgram",           {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {85, "ISPVerify",            {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {86, "ITF0",                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {87, "ITMode",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {88, "IUOffset",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {89, "IVOffset",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {90, "KII",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {91, "KIP",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {92, "KPP",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {93, "KVFF",                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {94, "KVI",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {95, "KVP",                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {96, "LogicVer",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {97, "Model",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {98, "MSInp1",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {99, "MTemp",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {100, "MTempLimit",          {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {101, "MTempLimitPol",       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {102, "MTRAddress",          {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {103, "MTRData",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {104, "OpMode",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {105, "PosCmdSrc",           {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {106, "PosErrorMax",         {0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {107, "PosFB",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {108, "PosFBMTrn",           {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {109, "PWMFreq",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {110, "PWMLo",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {111, "PWMMinus",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {112, "PWMPlus",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {113, "SelQRVParam",         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {114, "SerialNum",           {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {115, "SetupS1",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {116, "SetupS2",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {117, "SetupS2-1",           {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {118, "SetupS2-2",           {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {119, "QRVDiag",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {120, "QRVDiagEnb",          {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {121, "QRVExtFaults",        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {122, "QRVPosMT",            {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {123, "QRVRcv",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {124, "QRVRdy",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {125, "QRVSpan",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {126, "SixStep",             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {127, "SWClrFlt",            {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {128, "SWEnable",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {129, "VBus",                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {130, "VBusOV",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {131, "VBusRG",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {132, "VBusUV",              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {133, "VelFB",               {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {134, "Velocity",            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {135, "VerLW",               {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {kVersionSupportTerminator, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
}};

// Rows by exact name. The names are literals of the table above, so the views stay valid.
const std::unordered_map<std::string_view, const VersionSupportRow*>& SupportIndex() {
  static const auto* const index = [] {
    auto* built = new std::unordered_map<std::string_view, const VersionSupportRow*>();
    for (const VersionSupportRow& row : kVersionSupportRows) {
      if (row.name != nullptr) built->emplace(row.name, &row);
    }
    return built;
  }();
  return *index;
}

// The column for a firmware version text once its last character (the letter) is dropped: an
// exact version first, then the network firmware lines by their first four characters.
std::optional<size_t> ColumnForFirmware(std::string_view version) {
  for (size_t column = kColumnFirmware2_0; column <= kColumnFirmware4_0; ++column) {
    if (version == kSupportColumnTexts[column]) return column;
  }
  for (size_t column = kColumnFirmware102; column <= kColumnFirmware106; ++column) {
    if (version.substr(0, 4) == kSupportColumnTexts[column]) return column;
  }
  return std::nullopt;
}

// Live readings whatever the link.
const std::unordered_set<std::string_view>& DynamicNames() {
  static const auto* const names = [] {
    constexpr std::string_view kNames[] = {
        "HSOT", "CmdIn", "DInp1 (EnbHWInp)", "DInp2 (InhibitCW)", "DInp3 (InhibitCCW)",
        "DInp4 (MSInp1)", "DInp1", "DInp2", "DInp3", "DInp4", "HSInp1", "DriveOK", "EMUAI",
        "EMUBI", "Enabled", "ExtFaults", "FaultCode", "FoldBack", "HallInp", "HSTemp", "IdFB",
        "IFB", "LogicVer", "Model", "MTemp", "PosFB", "PosFBMTrn", "PWMLo", "SerialNum",
        "SetupS1", "SetupS2", "QRVExtFaults", "QRVPosMT", "SixStep", "SetupS2-1", "SetupS2-2",
        "VBus", "VelFB", "Velocity", "VerLW", "AuxFBComAng", "AuxFBEnDatFlt", "AuxFBHallFlt",
        "AuxFBPTCFlt", "AuxFBSCDFlt", "EnDatDistMT", "EnDatPPR",
    };
    return new std::unordered_set<std::string_view>(std::begin(kNames), std::end(kNames));
  }();
  return *names;
}

}  // namespace

const std::array<VersionSupportRow, kCatalogueEntryCount>& VersionSupportTable() {
  return kVersionSupportRows;
}

const VersionSupportRow* FindVersionSupportRow(std::string_view name) {
  const auto& index = SupportIndex();
  const auto found = index.find(name);
  return found == index.end() ? nullptr : found->second;
}

bool IsSupportedByFirmware(std::string_view name, std::string_view versionText,
                           int32_t logicVersion) {
  const VersionSupportRow* row = FindVersionSupportRow(name);
  if (row == nullptr) return false;
  if (logicVersion <= 2) return row->supported[kColumnLogicBelow3] != 0;
  // The shortest firmware text with a version is a digit, a point, a digit and the letter.
  if (versionText.size() < 4) return false;
  const std::optional<size_t> column =
      ColumnForFirmware(versionText.substr(0, versionText.size() - 1));
  // Firmware newer than the table knows has every variable.
  return column ? row->supported[*column] != 0 : true;
}

bool IsDynamicVariable(std::string_view name, int32_t linkType) {
  // On the network the controller commands the drive, so its command, mode and enable change
  // under the user's eyes.
  if (linkType == kDriveTypeNetwork &&
      (name == "Command" || name == "OpMode" || name == "SWEnable")) {
    return true;
  }
  return DynamicNames().contains(name);
}

// What the rules read, from the drive on the link for node 0 and from the node's offline copy
// and stored configuration for nodes 1-6. "OpMode" is read before any rule, and a rule asking
// for it gets that value.
class ParameterAvailability::NodeReader final : public EnablingReader {
 public:
  NodeReader(NodeFacts& facts, int node) : facts_(facts), node_(node) {}

  int32_t ReadOpMode() { return Register(EnablingSettingName(EnablingSetting::kOpMode), opMode_); }

  bool Live() const override { return node_ == 0; }

  // The link type for the drive on the link, the drive type of an offline node.
  int32_t Variant() override {
    return Live() ? facts_.LinkType() : facts_.Configuration().Node(node_).driveType;
  }

  int32_t Raw(EnablingSetting setting, int32_t& raw) override {
    switch (setting) {
      case EnablingSetting::kOpMode:
        raw = opMode_;
        return drive_status::kOk;
      case EnablingSetting::kSetupS21:
        // Setup switch S2-1: the drive's switch, or the position stored for the node.
        if (Live()) break;
        raw = facts_.Configuration().Node(node_).setupS21;
        return drive_status::kOk;
      default:
        break;
    }
    return Register(EnablingSettingName(setting), raw);
  }

  int32_t Value(EnablingSetting setting, double& value) override {
    const std::string_view name = EnablingSettingName(setting);
    return Live() ? facts_.LiveValue(name, value) : facts_.NodeValue(name, node_, value);
  }

  bool IsLogic4() override { return facts_.IsLogic4(node_); }
  const std::string& Firmware() override { return facts_.FirmwareVersion(); }

 private:
  int32_t Register(std::string_view name, int32_t& raw) {
    return Live() ? facts_.LiveRaw(name, raw) : facts_.NodeRaw(name, node_, raw);
  }

  NodeFacts& facts_;
  int node_;
  int32_t opMode_ = 0;
};

int32_t ParameterAvailability::CheckLogicVersion(bool& atLeast2) {
  double version = 0.0;
  const int32_t result = facts_.LiveValue("LogicVer", version);
  if (result != drive_status::kOk) {
    atLeast2 = false;
    return result;
  }
  atLeast2 = version >= 2.0;  // false for a value that is not a number
  return drive_status::kOk;
}

int32_t ParameterAvailability::GetParamEnabled(std::string_view name, int node, int32_t& enabled) {
  if (node < 0 || node >= kNodeCount) return drive_status::kOutOfRange;
  NodeReader reader(facts_, node);
  if (const int32_t r = reader.ReadOpMode(); r != drive_status::kOk) return r;
  enabled = kParamEnabled;
  const EnablingRule* rule = FindEnablingRule(name);
  if (rule == nullptr) return drive_status::kOk;
  EnablingQuery query(reader, enabled);
  return rule->decide(query);
}

int32_t ParameterAvailability::GetParamsEnabled(std::span<const char* const> names, int node,
                                                std::span<int32_t> enabled) {
  int32_t first = drive_status::kOk;
  for (size_t i = 0; i < names.size() && i < enabled.size(); ++i) {
    const int32_t result = names[i] == nullptr ? drive_status::kInvalidParameter
                                               : GetParamEnabled(names[i], node, enabled[i]);
    if (first == drive_status::kOk) first = result;
  }
  return first;
}

}  // namespace tamrix
