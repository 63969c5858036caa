' Reads the velocity loop's proportional gain "KVP" from the drive on a COM port through the
' automation server TamrixCom.Tamrix. Register the server once (regsvr32 TamrixCom.dll), then:
'
'   cscript //nologo read_kvp.vbs [port [baud]]
'
' port is the COM port's number (default 1), baud 19200 or 115200 (default 19200). The script
' prints the gain, or the status and its message. It exits with 0 when the gain was read, 1 when
' the server cannot be created (not registered), 2 when the port cannot be opened and 3 when the
' drive does not give the gain.
Option Explicit

Dim port, baud, drive, preferred, stat, kvp, message
port = 1
baud = 19200
If WScript.Arguments.Count > 0 Then port = CInt(WScript.Arguments(0))
If WScript.Arguments.Count > 1 Then baud = CLng(WScript.Arguments(1))

On Error Resume Next
Set drive = CreateObject("TamrixCom.Tamrix")
If Err.Number <> 0 Then
  WScript.Echo "TamrixCom.Tamrix cannot be created (error " & Hex(Err.Number) & ")"
  WScript.Quit 1
End If
On Error Goto 0

' The serial link (type 1) to the drive as node 0. The network library generation asked for in
' preferred matters on the network link only.
preferred = 0
stat = drive.UseComPort(port, baud, 1, 0, 0, preferred)
If stat <> 1 Then
  drive.ErrorMessage stat, message
  WScript.Echo "COM" & port & ": status " & stat & ": " & message
  WScript.Quit 2
End If

' The variables the methods fill in ([out] arguments) are passed as they are.
stat = drive.GetVariableOnline("KVP", kvp)
If stat <> 1 Then
  drive.ErrorMessage stat, message
  WScript.Echo "KVP: status " & stat & ": " & message
  drive.CloseComPort
  WScript.Quit 3
End If
WScript.Echo "KVP = " & kvp
drive.CloseComPort
