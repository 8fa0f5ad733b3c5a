# A stand-in for Samba's winbind helper ntlm_auth in its ntlmssp-client-1
# helper protocol, for the NTLM proxy tests: it answers for one login name
# with the account that winbind would hold for it, and computes the NTLM
# messages with python3-ntlm-auth.
#
#   YR              -> YR <negotiate, Base64>
#   TT <challenge>  -> KK <authenticate, Base64>
#   anything else   -> BH <reason>
#
# Its environment says how it behaves:
#   STANDIN_LOG      a file that gets the command line and each request
#   STANDIN_LOGIN    the login name it answers for (--username must be it)
#   STANDIN_ACCOUNT  user:password:domain of that login's account
#   STANDIN_MODE     answer (the default), refuse (BH for every request) or
#                    quit (answers YR, then ends without a word)
import base64
import os
import sys

from ntlm_auth.ntlm import NtlmContext


def log(text):
    path = os.environ.get('STANDIN_LOG')
    if path:
        with open(path, 'a') as f:
            f.write(text + '\n')


def say(text):
    sys.stdout.write(text + '\n')
    sys.stdout.flush()


def main():
    log(' '.join(sys.argv[1:]))
    options = dict(a[2:].split('=', 1) for a in sys.argv[1:] if a.startswith('--') and '=' in a)
    mode = os.environ.get('STANDIN_MODE', 'answer')
    user, password, domain = os.environ.get('STANDIN_ACCOUNT', '::').split(':', 2)
    known = (options.get('helper-protocol') == 'ntlmssp-client-1'
             and options.get('username') == os.environ.get('STANDIN_LOGIN'))
    context = NtlmContext(user, password, domain=domain, ntlm_compatibility=3)
    for line in sys.stdin:
        request = line.rstrip('\n')
        log(request)
        if mode == 'refuse' or not known:
            say('BH no credentials are cached for this user')
        elif request == 'YR':
            say('YR ' + base64.b64encode(context.step()).decode())
        elif request.startswith('TT ') and mode != 'quit':
            say('KK ' + base64.b64encode(context.step(base64.b64decode(request[3:]))).decode())
        elif mode == 'quit':
            return
        else:
            say('BH unknown request')


main()
