' A script client of a deployed library: every class by both program identifiers, one
' late-bound call on each object. The two add-range dialogs are answered by press_button.
' Prints a line per failure and "OK" at the end; exits with the number of failures.
Option Explicit
Dim failures, names, name, obj, result
failures = 0

Sub Check(ok, what)
    If Not ok Then
        WScript.Echo "FAIL " & what
        failures = failures + 1
    End If
End Sub

For Each names In Array("Data", "SerialPort", "CRegData", "AddFrequencyRange")
    For Each name In Array("Tarnix." & names, "Tarnix." & names & ".1")
        Set obj = Nothing
        On Error Resume Next
        Set obj = CreateObject(name)
        If Err.Number <> 0 Then
            Check False, "create " & name & ": " & Err.Description
            Err.Clear
        Else
            Select Case names
                Case "Data": result = (obj.GetHeader(15) = "Tx" & vbLf & "Power")
                Case "SerialPort": result = (obj.GetPortNum() = 0)
                Case "CRegData": result = (obj.GetString("Tarnix deployed", "Absent", "default") = "default")
                Case "AddFrequencyRange": obj.SetupFrequencyRangeToAdd 0: result = True
            End Select
            If Err.Number <> 0 Then result = False: Err.Clear
            Check result, "call on " & name
        End If
        On Error GoTo 0
    Next
Next
If failures = 0 Then WScript.Echo "OK"
WScript.Quit failures
