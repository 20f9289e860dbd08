<header>
type = "tcp-script"
package = "com.quillbay"
probe_name = "tcp.ftp.login"
human_name = "FTP Server (log-in)"
version = "1.2"
address_type = "IP"
port_number = "21"
old_protocol = "8"
old_script = "8002"
</header>

<description>
Logs in to the FTP server with "User Name" and "Password" (sent in the clear) and checks that the log-in is accepted.
</description>

<parameters>
"User Name" = "anonymous"
"Password" = "topowatcher@"
</parameters>

<script>
-- The greeting, USER and PASS, then QUIT.
CONN #20 (seconds to connect)
WAIT #30 @NOANSWER
DISC @CLOSED
SKIP m"^[0-9][0-9][0-9]-"
MTCH m"^220" else goto @REFUSED
STOR "Greeting" "${_LINE:120}"
SEND "USER ${User Name}\r\n"
SKIP m"^[0-9][0-9][0-9]-"
MTCH m"^230" else goto @PASSWORD
GOTO @LOGGEDIN
@PASSWORD
MTCH m"^331" else goto @LOGINFAILED
SEND "PASS ${Password}\r\n"
SKIP m"^[0-9][0-9][0-9]-"
MTCH m"^230" else goto @LOGINFAILED
@LOGGEDIN
SEND "QUIT\r\n"
DONE OKAY
@LOGINFAILED
SEND "QUIT\r\n"
DONE ALRM "Log-in refused: ${_LINE:80}"
@REFUSED
SEND "QUIT\r\n"
DONE ALRM "The FTP server answered: ${_LINE:80}"
@NOANSWER
DONE DOWN "No answer within ${_IDLETIMEOUT} seconds."
@CLOSED
DONE DOWN "The server closed the connection before it answered."
</script>

<script-output>
Greeting: ${Greeting}
Connected in ${_connect} ms, answered in ${_active} ms.
</script-output>
