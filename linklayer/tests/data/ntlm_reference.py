# Independent NTLMv2 computation with python3-ntlm-auth, for the NTLM tests.
# Usage: ntlm_reference.py USER PASSWORD DOMAIN CHALLENGE_HEX CLIENT_HEX TIME
# Prints NTOWFv2, then the NT response, in hex, one per line.
import binascii
import struct
import sys

from ntlm_auth import compute_hash
from ntlm_auth.compute_response import ComputeResponse
from ntlm_auth.messages import ChallengeMessage

user, password, domain, challenge_hex, client_hex, when = sys.argv[1:7]
challenge = ChallengeMessage(binascii.unhexlify(challenge_hex))
timestamp = struct.pack('<q', int(when))
response, _ = ComputeResponse._get_NTLMv2_response(
    user, password, domain, challenge.server_challenge,
    binascii.unhexlify(client_hex), timestamp, challenge.target_info)
print(binascii.hexlify(compute_hash._ntowfv2(user, password, domain)).decode())
print(binascii.hexlify(response).decode())
