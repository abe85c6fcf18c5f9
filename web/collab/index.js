// Online collaboration: the WebSocket transport with its console logging, the
// online project session, and the compatibility check and projection policy
// for commands other authors commit. Nothing in the editor starts a session.

export { COLLAB_WS_LABEL, createCollabWebSocketTransport, createConsoleTransportLogger, mapTransportLogRecord } from './webSocketTransport.js';
export { ONLINE_RECONNECT_POLICY, createProjectSyncSession, editorCommandToSyncEvent, editorCommittedToCommand } from './projectSyncSession.js';
export { checkRemoteCommandCompatibility, createProjectionGapRecord, createRemoteProjectionPolicy } from './remoteProjection.js';
